// The password functions on the largest master file, driven headless on the
// scripted back end (its fake clock makes the pauses free). Each figure is
// one answer's response: a search (count and scan, length 6 and letter A),
// the first page of the listing (count and 33 records), and an add (count
// and the duplicate test over every record, with or without the append).
// bench/compare.sh sets the search against grep -xc on the same file.
#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/console.hpp"
#include "console/scripted_backend.hpp"
#include "files/files.hpp"
#include "passwords/passwords.hpp"
#include "support/fixtures.hpp"

namespace corvamel::bench {
namespace {

template <typename Run>
void drive(benchmark::State& state, const std::string& fixture_name, const std::string& keys, Run run) {
    const auto source = fixture(fixture_name);
    if (source.empty()) return state.SkipWithError(missing_fixture(fixture_name).c_str());
    ScratchFolder folder;
    folder.put_master(source);
    Files files(folder.path());
    try {
        for (auto _ : state) {
            ScriptedBackend backend;
            backend.type(keys);
            Console console(backend);
            run(console, files);
            benchmark::DoNotOptimize(backend.screens().size());
        }
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
}

void BM_search_scan(benchmark::State& state) {
    drive(state, "random.arc", "6<enter>A<enter>ye", search_passwords);
}
BENCHMARK(BM_search_scan)->Unit(benchmark::kMicrosecond);

void BM_list_first_page(benchmark::State& state) {
    drive(state, "random.arc", "aend<enter>", list_passwords);
}
BENCHMARK(BM_list_first_page)->Unit(benchmark::kMicrosecond);

std::string last_line(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto end = bytes.rfind("\r\n");
    const auto start = bytes.rfind("\r\n", end - 1);
    return bytes.substr(start + 2, end - start - 2);
}

// The last record typed again: every record is compared and nothing is written.
void BM_add_duplicate(benchmark::State& state) {
    const auto source = fixture("random.arc");
    if (source.empty()) return state.SkipWithError(missing_fixture("random.arc").c_str());
    drive(state, "random.arc", last_line(source) + "<enter>y end<enter>", add_passwords);
}
BENCHMARK(BM_add_duplicate)->Unit(benchmark::kMicrosecond);

// A new password appended to the 20,000-record file, which is put back
// (outside the timing) after each add.
void BM_add_new(benchmark::State& state) {
    const auto source = fixture("random20k.arc");
    if (source.empty()) return state.SkipWithError(missing_fixture("random20k.arc").c_str());
    ScratchFolder folder;
    folder.put_master(source);
    Files files(folder.path());
    try {
        for (auto _ : state) {
            ScriptedBackend backend;
            backend.type("qzxwqzxwqzxwqzxw<enter>yend<enter>");
            Console console(backend);
            add_passwords(console, files);
            state.PauseTiming();
            folder.put_master(source);
            state.ResumeTiming();
        }
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_add_new)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvamel::bench
