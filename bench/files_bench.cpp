// The readers of the file layer, in bytes per second: count_records and a
// pass over every line of the largest master file (32,767 lines), and a
// pass over every line of the 100 MB file (too many lines for
// count_records, whose 16-bit count stops with "Overflow" at 32,768).
//
// Each is timed beside the C library's own line count of the same file in
// the same process (read it in blocks and count line feeds with memchr, as
// `wc -l` does), in the same iterations and in turn, so that its ratio and
// both times come from one measurement.
//
// The 100 MB pass also reports how much the peak resident memory grew while
// it read (peak_growth_kib): reading holds one line and the channel buffer,
// so it stays small whatever the file's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "files/files.hpp"
#include "support/fixtures.hpp"
#include "support/memchr_floor.hpp"

namespace corvamel::bench {
namespace {

// VmHWM or VmRSS of this process in KiB, from /proc/self/status.
long status_kib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Starts the peak over from the current resident size (Linux 4.0 and later).
bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

// Ours beside the memchr line count of the same file.
template <typename Ours>
void paired_with_memchr(benchmark::State& state, const std::filesystem::path& source, Ours ours) {
    paired(state, ours, [&] { return memchr_lines(source); });
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(source));
}

void BM_count_records(benchmark::State& state, const char* name) {
    auto source = fixture(name);
    if (source.empty()) return state.SkipWithError(missing_fixture(name).c_str());
    Files files(source.parent_path());
    try {
        paired_with_memchr(state, source, [&] { return std::int64_t{files.count_records(source.filename().string())}; });
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
}
BENCHMARK_CAPTURE(BM_count_records, master, "random.arc")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_count_records, long, "long.arc")->Unit(benchmark::kMillisecond);

// Every line of the file through one of the two reading forms: a view of
// each line (next_record_line, the form the menu functions' scans use), or
// end_of_file and read_record_line with a new text each line.
enum class Form { view, text };

void BM_read_record_line_pass(benchmark::State& state, const char* name, Form form) {
    auto source = fixture(name);
    if (source.empty()) return state.SkipWithError(missing_fixture(name).c_str());
    Files files(source.parent_path());
    // The anchor's block is touched once before the peak is reset: the
    // growth is the pass's own.
    memchr_lines(source);
    const bool peak_known = reset_peak();
    const long resident_before = status_kib("VmRSS");
    const auto pass = [&] {
        std::int64_t lines = 0;
        const OpenChannel file = files.open_for_reading(1, source.filename().string());
        if (form == Form::view) {
            std::string_view line;
            while (files.next_record_line(1, line)) {
                benchmark::DoNotOptimize(line.data());
                benchmark::DoNotOptimize(line.size());
                ++lines;
            }
        } else {
            while (!files.end_of_file(1)) {
                benchmark::DoNotOptimize(files.read_record_line(1));
                ++lines;
            }
        }
        files.close_all_files();
        return lines;
    };
    try {
        paired_with_memchr(state, source, pass);
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    if (peak_known) state.counters["peak_growth_kib"] = static_cast<double>(status_kib("VmHWM") - resident_before);
}
BENCHMARK_CAPTURE(BM_read_record_line_pass, master, "random.arc", Form::view)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_read_record_line_pass, big, "big.arc", Form::view)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_read_record_line_pass, long, "long.arc", Form::view)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_read_record_line_pass, master_text, "random.arc", Form::text)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_read_record_line_pass, big_text, "big.arc", Form::text)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvamel::bench
