// The readers of the file layer, in bytes per second: a count_records of
// the largest master file, and a read_record_line pass over the 100 MB file
// (too many lines for count_records, whose 16-bit count would overflow).
// bench/compare.sh sets these against `wc -l` on the same file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <filesystem>

#include "files/files.hpp"
#include "support/fixtures.hpp"

namespace corvamel::bench {
namespace {

void BM_count_records(benchmark::State& state) {
    auto source = fixture("random.arc");
    if (source.empty()) return state.SkipWithError(missing_fixture("random.arc").c_str());
    ScratchFolder folder;
    folder.put_master(source);
    Files files(folder.path());
    std::int16_t count = 0;
    try {
        for (auto _ : state) {
            count = files.count_records("PassMast.arc");
            benchmark::DoNotOptimize(count);
        }
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    state.counters["records"] = count;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(source)));
}
BENCHMARK(BM_count_records)->Unit(benchmark::kMicrosecond);

void BM_read_record_line_pass(benchmark::State& state) {
    auto source = fixture("big.arc");
    if (source.empty()) return state.SkipWithError(missing_fixture("big.arc").c_str());
    Files files(source.parent_path());
    std::int64_t lines = 0;
    try {
        for (auto _ : state) {
            lines = 0;
            files.open_for_reading(1, source.filename().string());
            while (!files.end_of_file(1)) {
                benchmark::DoNotOptimize(files.read_record_line(1));
                ++lines;
            }
            files.close_all_files();
        }
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(source)));
}
BENCHMARK(BM_read_record_line_pass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvamel::bench
