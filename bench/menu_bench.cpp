// The main menu's own work, in process on the scripted back end (its fake
// clock makes the pauses free): a whole run from start-up to exit, and the
// time from the Enter that ends an answer to the next menu drawn, over
// answers that the menu turns down ("Option Not Available" and a redraw).
#include <benchmark/benchmark.h>

#include <string>

#include "app/run_program.hpp"
#include "support/scripted_backend.hpp"
#include "support/fixtures.hpp"

namespace corvamel::bench {
namespace {

int run_scripted(const ScratchFolder& folder, const std::string& keys) {
    ScriptedBackend backend;
    backend.type(keys);
    RunSettings settings;
    settings.folder = folder.path();
    settings.printer_target = (folder.path() / "printer.txt").string();
    settings.report_to_stderr = false;
    return run_program(backend, settings);
}

void BM_start_up_to_exit(benchmark::State& state) {
    ScratchFolder folder;
    for (auto _ : state) benchmark::DoNotOptimize(run_scripted(folder, " 7<enter>y"));
}
BENCHMARK(BM_start_up_to_exit)->Unit(benchmark::kMicrosecond);

// Items are menu answers: the time per item is the menu's answer time.
void BM_menu_answer_to_redraw(benchmark::State& state) {
    constexpr int answers = 100;
    ScratchFolder folder;
    std::string keys = " ";
    for (int i = 0; i < answers; ++i) keys += "9<enter>";
    keys += "7<enter>y";
    for (auto _ : state) benchmark::DoNotOptimize(run_scripted(folder, keys));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * answers);
}
BENCHMARK(BM_menu_answer_to_redraw)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvamel::bench
