// The finding functions on the largest master file (32,767 random records),
// driven headless through the scripted back end, whose fake clock makes the
// pauses free: each iteration is one whole call from the menu answer to the
// return, counting pass included. bench/compare.sh sets the search beside
// `grep -xc` on the same file as a whole process.
#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "support/scripted_backend.hpp"
#include "files/files.hpp"
#include "passwords/passwords.hpp"
#include "support/fixtures.hpp"
#include "support/memchr_floor.hpp"

namespace corvamel::bench {
namespace {

// One call of a menu function with the given keys already typed; says
// whether its last screen holds `shown`.
template <typename Function>
bool call_with_keys(Files& files, std::string_view keys, Function&& function, std::string_view shown = {}) {
    ScriptedBackend backend;
    backend.type(keys);
    Console console(backend);
    function(console, files);
    return !backend.screens().empty() && backend.screens().back().find(shown) != std::string::npos;
}

// Runs a menu function on the 32,767-record fixture with the same keys at
// every iteration; the function leaves the master file as it was.
template <typename Function>
void run_on_random_fixture(benchmark::State& state, std::string_view keys, Function function) {
    auto source = fixture("random.arc");
    if (source.empty()) return state.SkipWithError(missing_fixture("random.arc").c_str());
    ScratchFolder folder;
    folder.put_master(source);
    Files files(folder.path());
    try {
        for (auto _ : state) call_with_keys(files, keys, function);
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
}

// A search for length 6 and the letter A, then E at "(L)ist, (E)xit".
void BM_search_scan(benchmark::State& state) {
    run_on_random_fixture(state, "6<enter>A<enter>ye", search_passwords);
}
BENCHMARK(BM_search_scan)->Unit(benchmark::kMillisecond);

// The listing from the first record: the count, the first page, END.
void BM_list_page(benchmark::State& state) {
    run_on_random_fixture(state, "aEND<enter>", list_passwords);
}
BENCHMARK(BM_list_page)->Unit(benchmark::kMillisecond);

// One new password: the count, the duplicate scan to the end, the append.
// The file holds one record less than the limit, so that the count after the
// append still fits; it is put back (untimed) before each iteration.
void BM_add_password(benchmark::State& state) {
    auto source = fixture("random.arc");
    if (source.empty()) return state.SkipWithError(missing_fixture("random.arc").c_str());
    ScratchFolder folder;
    std::string data;
    {
        std::ifstream in(source, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
    }
    data.erase(data.rfind("\r\n", data.size() - 3) + 2);  // drop the last record
    auto master = folder.path() / "PassMast.arc";
    Files files(folder.path());
    try {
        for (auto _ : state) {
            state.PauseTiming();
            std::ofstream(master, std::ios::binary | std::ios::trunc) << data;
            state.ResumeTiming();
            call_with_keys(files, "QZXWQZXWQZXWQZXW<enter>yEND<enter>", add_passwords);
        }
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
    if (std::filesystem::file_size(master) != data.size() + 18)
        state.SkipWithError("the password was not appended");
}
BENCHMARK(BM_add_password)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvamel::bench

namespace corvamel::bench {
namespace {

// The 105 MiB master file of 32,000 long records: the search for length 6
// and A finds nothing, after its two passes (the count, then the scan).
// Beside it, in the same iterations, the floor of two passes: the file read
// twice and its line feeds counted with memchr. lines is 1 when the search
// ended on "No Password(s) Found".
void BM_search_long(benchmark::State& state) {
    auto source = fixture("long.arc");
    if (source.empty()) return state.SkipWithError(missing_fixture("long.arc").c_str());
    ScratchFolder folder;
    folder.put_master(source);
    Files files(folder.path());
    const auto master = folder.path() / "PassMast.arc";
    try {
        paired(
            state,
            [&] {
                return std::int64_t{
                    call_with_keys(files, "6<enter>A<enter>y", search_passwords, "No Password(s) Found")};
            },
            [&] { return memchr_lines(master) + memchr_lines(master); });
    } catch (const std::exception& error) {
        return state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_search_long)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvamel::bench
