// The sort phase of SORT (the diminishing-gap exchange sort of the sort
// table) against std::sort of the same slots, on 32,767 records of 1 to 16
// characters: random, and appended sorted batches of 256, which is close to
// the gap sort's worst case (about 600 passes against about 170).
//
// BM_std_sort_* sorts the same 128-bit slot keys with the same comparison;
// BM_std_sort_text_* sorts 16-character slots compared as text, the plain
// form of the table. BM_sort_ratio_* times the gap sort and std::sort of the
// keys in the same iterations, which is what bench/compare.sh reports.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sorting/gap_sort.hpp"
#include "sorting/sort_table.hpp"

namespace corvamel::bench {
namespace {

constexpr int record_count = 32767;
constexpr int batch_size = 256;

std::string random_record(std::mt19937_64& random) {
    std::string record(1 + random() % 16, 'A');
    for (char& c : record) c = static_cast<char>('A' + random() % 26);
    return record;
}

std::vector<std::string> random_records() {
    std::mt19937_64 random(0x534f5254);
    std::vector<std::string> records(record_count);
    for (std::string& record : records) record = random_record(random);
    return records;
}

std::vector<std::string> sorted_batches() {
    std::vector<std::string> records = random_records();
    for (std::size_t start = 0; start < records.size(); start += batch_size) {
        const std::size_t end = std::min(records.size(), start + batch_size);
        std::sort(records.begin() + static_cast<std::ptrdiff_t>(start),
                  records.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return records;
}

const std::vector<std::string>& records_of(bool batches) {
    static const std::vector<std::string> random = random_records();
    static const std::vector<std::string> batched = sorted_batches();
    return batches ? batched : random;
}

SortTable table_of(const std::vector<std::string>& records) {
    SortTable table;
    table.reserve(records.size());
    for (const std::string& record : records) table.add(record);
    return table;
}

// A slot key as two words, compared like the sort table's.
struct Key {
    std::int64_t high;
    std::int64_t low;
    friend bool operator<(const Key& a, const Key& b) {
        return a.high < b.high || (a.high == b.high && a.low < b.low);
    }
};

std::vector<Key> keys_of(SortTable& table) {
    std::vector<Key> keys(table.size());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = {table.high()[i], table.low()[i]};
    return keys;
}

using TextSlot = std::array<char, slot_width>;

std::vector<TextSlot> text_slots_of(const std::vector<std::string>& records) {
    std::vector<TextSlot> slots(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        slots[i].fill(' ');
        std::memcpy(slots[i].data(), records[i].data(), std::min(records[i].size(), slot_width));
    }
    return slots;
}

void gap_sort_phase(benchmark::State& state, bool batches) {
    const SortTable original = table_of(records_of(batches));
    GapSortCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        SortTable table = original;
        state.ResumeTiming();
        counts = gap_sort(table, [](int gap) { benchmark::DoNotOptimize(gap); });
        benchmark::DoNotOptimize(table.high());
    }
    state.counters["passes"] = static_cast<double>(counts.passes);
    state.counters["exchanges"] = static_cast<double>(counts.exchanges);
}

void std_sort_keys(benchmark::State& state, bool batches) {
    SortTable table = table_of(records_of(batches));
    const std::vector<Key> original = keys_of(table);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Key> keys = original;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}

void std_sort_text(benchmark::State& state, bool batches) {
    const std::vector<TextSlot> original = text_slots_of(records_of(batches));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TextSlot> slots = original;
        state.ResumeTiming();
        std::sort(slots.begin(), slots.end(), [](const TextSlot& a, const TextSlot& b) {
            return std::memcmp(a.data(), b.data(), slot_width) < 0;
        });
        benchmark::DoNotOptimize(slots.data());
    }
}

// Both sorts of the same keys in each iteration, in turn (which runs first
// alternates), each timed on its own; the counters are the time of each per
// iteration, in seconds, its passes and exchanges, and whether the two
// orders agree.
void sort_ratio(benchmark::State& state, bool batches) {
    using Clock = std::chrono::steady_clock;
    const SortTable original = table_of(records_of(batches));
    SortTable first = original;
    const std::vector<Key> original_keys = keys_of(first);
    double gap_seconds = 0;
    double std_seconds = 0;
    GapSortCounts counts;
    bool same_order = true;
    bool gap_first = true;
    for (auto _ : state) {
        SortTable table = original;
        std::vector<Key> keys = original_keys;
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((turn == 0) == gap_first) {
                counts = gap_sort(table);
                gap_seconds += std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                std::sort(keys.begin(), keys.end());
                std_seconds += std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        benchmark::DoNotOptimize(table.high());
        benchmark::DoNotOptimize(keys.data());
        gap_first = !gap_first;
        state.PauseTiming();
        for (std::size_t i = 0; i < keys.size(); ++i)
            same_order &= keys[i].high == table.high()[i] && keys[i].low == table.low()[i];
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = gap_seconds / n;
    state.counters["anchor_s"] = std_seconds / n;
    state.counters["passes"] = static_cast<double>(counts.passes);
    state.counters["exchanges"] = static_cast<double>(counts.exchanges);
    state.counters["same_order"] = same_order ? 1 : 0;
}

void BM_sort_phase_random(benchmark::State& state) { gap_sort_phase(state, false); }
void BM_sort_phase_batches(benchmark::State& state) { gap_sort_phase(state, true); }
void BM_std_sort_random(benchmark::State& state) { std_sort_keys(state, false); }
void BM_std_sort_batches(benchmark::State& state) { std_sort_keys(state, true); }
void BM_std_sort_text_random(benchmark::State& state) { std_sort_text(state, false); }
void BM_std_sort_text_batches(benchmark::State& state) { std_sort_text(state, true); }
void BM_sort_ratio_random(benchmark::State& state) { sort_ratio(state, false); }
void BM_sort_ratio_batches(benchmark::State& state) { sort_ratio(state, true); }

BENCHMARK(BM_sort_phase_random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_sort_random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_sort_text_random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sort_ratio_random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sort_phase_batches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_sort_batches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_sort_text_batches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sort_ratio_batches)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvamel::bench
