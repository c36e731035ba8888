// The floor a pass over a file is set against: the file read in blocks of
// 64 KiB and its line feeds counted with memchr, as `wc -l` does, and a way
// to time ours beside it in the same iterations of one benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace corvamel::bench {

// The line feeds of the file, counted by memchr in blocks read from it; -1
// when it cannot be opened.
std::int64_t memchr_lines(const std::filesystem::path& path);

// Times `ours` and `anchor` in each iteration, in turn (which runs first
// alternates), and reports the time of each per iteration, in seconds, as
// the counters ours_s and anchor_s, and what each returned last as lines
// and anchor_lines.
template <typename Ours, typename Anchor>
void paired(benchmark::State& state, Ours ours, Anchor anchor) {
    using Clock = std::chrono::steady_clock;
    double ours_s = 0;
    double anchor_s = 0;
    std::int64_t ours_lines = 0;
    std::int64_t anchor_lines = 0;
    bool ours_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn == 0) == ours_first) {
                ours_lines = ours();
                ours_s += std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                anchor_lines = anchor();
                anchor_s += std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        benchmark::DoNotOptimize(ours_lines);
        ours_first = !ours_first;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours_s / n;
    state.counters["anchor_s"] = anchor_s / n;
    state.counters["lines"] = static_cast<double>(ours_lines);
    state.counters["anchor_lines"] = static_cast<double>(anchor_lines);
}

}  // namespace corvamel::bench
