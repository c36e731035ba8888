// The phase of the gap sort made by insertion, chain by chain (see
// gap_sort_kernels.hpp for the chains).
//
// What a phase of passes does to one chain is a bubble sort of it, and a
// pass of a bubble sort moves every key that has a greater key somewhere in
// front of it one slot towards the front (the greatest key so far passes
// over it), and no other: the key's count of greater keys in front of it
// goes down by one, and the pass exchanges once for each key whose count
// was at least one. So pass k of the phase exchanges once for each key of
// the table whose count was k or more when the phase began, the phase has
// one pass more than the greatest count, and it ends with every chain in
// order. The counts are what an insertion sort finds: a key is taken out
// and the keys greater than it in front of it in its chain are moved up a
// gap each, one exchange of the phase for each, so that the phase exchanges
// as many times in all as the passes do, with no compare that does not
// exchange but the one that stops each key. (It makes the exchanges of the
// phase, one key at a time, not pass after pass.)
//
// Each chain is copied out into a row of its keys side by side and sorted
// there, so that a key moved up its chain moves to the next place in memory
// and not a gap of slots away. A table with tails is sorted the same way,
// each key with its tail, compared as the reference pass compares them.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "sorting/gap_sort_kernels.hpp"

namespace corvamel::gap_sort_kernels {
namespace {

inline bool greater(const Key& a, const Key& b) { return a.high > b.high || (a.high == b.high && a.low > b.low); }

// Sorts the row by insertion and counts each key that had greater keys in
// front of it. On a cache line of its own, and not inlined: the loop that
// moves a key up its row is a few instructions, and where the code around
// it happened to put them decided whether they straddled two lines or
// three, a tenth to a fifth of the phase (a change of the in-place form in
// front of it moved this loop and cost a tenth).
template <class Row, class Greater>
[[gnu::noinline, gnu::aligned(64)]] void insertion_sort(Row* row, int size, MoveCounts<1>& counts, Greater is_greater) {
    for (int i = 1; i < size; ++i) {
        const Row key = row[i];
        int at = i;
        while (at > 0 && is_greater(row[at - 1], key)) {
            row[at] = row[at - 1];
            --at;
        }
        // Only the keys that moved are counted: most keys of the later
        // phases stay, and counting each in one place would make every
        // key wait for the count of the one before.
        if (at != i) {
            row[at] = key;
            counts.add(i - at);
        }
    }
}

// Every chain copied out into `row`, sorted and copied back; the passes of
// the phase from the counts.
template <class Row, class Out, class In, class Greater>
void sort_chains(const Slots& slots, int gap, PassExchanges& passes, Row* row, std::vector<std::int32_t>& keys_with,
                 Out take, In put, Greater is_greater) {
    assert(phase_fits(slots, gap));
    const int n = slots.size;
    MoveCounts<1> counts(keys_with);
    for (int chain = 0; chain < gap; ++chain) {
        int size = 0;
        for (int at = chain; at < n; at += gap) row[size++] = take(at);
        insertion_sort(row, size, counts, is_greater);
        size = 0;
        for (int at = chain; at < n; at += gap) put(at, row[size++]);
    }
    counts.passes_into(passes);
}

// At the narrower gaps a chain's next key is close enough that moving keys
// where they stand is quicker than copying each chain out and back: the
// chains are sorted in one sweep up the table, each key moved up its own.
void sort_chains_in_place(const Slots& slots, int gap, PassExchanges& passes, std::vector<std::int32_t>& keys_with) {
    assert(phase_fits(slots, gap));
    MoveCounts<1> counts(keys_with);
    for (int i = gap; i < slots.size; ++i)
        if (const int places = insert_up_chain(slots.high, slots.low, i, gap); places != 0) counts.add(places);
    counts.passes_into(passes);
}

}  // namespace

// Made by the allocation function, which makes the rows of either kind as
// they are written; aligned for the vector rows.
InsertionScratch::InsertionScratch(int size, bool tails, bool vectors)
    : tails_(tails), vector_rows_(vectors ? static_cast<std::size_t>(size) / vector_insertion_min_gap + 2 : 0) {
    const auto slots = static_cast<std::size_t>(size);
    // A chain of a table without tails is sorted in a row from rows_from_gap on.
    const std::size_t keys = tails ? slots * sizeof(TailedKey) : (slots / rows_from_gap + 1) * sizeof(Key);
    const std::size_t bytes = std::max(keys, vectors ? (vector_rows_ + 1) * sizeof(VectorRow) : 0);
    rows_.reset(::operator new(bytes, std::align_val_t{alignof(VectorRow)}));
    if (vectors) vector_counts_ = std::make_unique_for_overwrite<std::int64_t[]>(4 * (vector_rows_ + 1));
}

void InsertionScratch::Free::operator()(void* block) const {
    ::operator delete(block, std::align_val_t{alignof(VectorRow)});
}

// On a cache line of its own, for the loop of the in-place form inlined
// here, for the same reason as insertion_sort.
__attribute__((aligned(64))) void phase_by_insertion(const Slots& slots, int gap, PassExchanges& passes,
                                                     InsertionScratch& scratch) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    if (!scratch.tailed() && gap < rows_from_gap) {
        sort_chains_in_place(slots, gap, passes, scratch.keys_with());
        return;
    }
    if (!scratch.tailed()) {
        sort_chains(
            slots, gap, passes, scratch.row(), scratch.keys_with(), [&](int at) { return Key{high[at], low[at]}; },
            [&](int at, const Key& key) {
                high[at] = key.high;
                low[at] = key.low;
            },
            [](const Key& a, const Key& b) { return greater(a, b); });
        return;
    }
    std::uint32_t* tail = slots.tail_ids;
    const std::vector<std::string>& tails = *slots.tails;
    sort_chains(
        slots, gap, passes, scratch.tailed(), scratch.keys_with(),
        [&](int at) { return TailedKey{high[at], low[at], tail[at]}; },
        [&](int at, const TailedKey& key) {
            high[at] = key.high;
            low[at] = key.low;
            tail[at] = key.tail;
        },
        // As the reference: keys first, tails where the keys are equal.
        [&](const TailedKey& a, const TailedKey& b) {
            if (a.high != b.high) return a.high > b.high;
            if (a.low != b.low) return a.low > b.low;
            return (a.tail | b.tail) != 0 && compare_tails(tails[a.tail], tails[b.tail]) > 0;
        });
}

}  // namespace corvamel::gap_sort_kernels
