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
#include <string>
#include <vector>

#include "sorting/gap_sort_kernels.hpp"

namespace corvamel::gap_sort_kernels {
namespace {

inline bool greater(const Key& a, const Key& b) { return a.high > b.high || (a.high == b.high && a.low > b.low); }

// Sorts the row by insertion; adds to keys_with[c] each key that had c > 0
// greater keys in front of it, and says what the greatest c was.
template <class Row, class Greater>
int insertion_sort(Row* row, int size, std::int32_t* keys_with, Greater is_greater) {
    int greatest = 0;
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
            ++keys_with[i - at];
            greatest = std::max(greatest, i - at);
        }
    }
    return greatest;
}

// Every chain copied out into `row`, sorted and copied back; the passes of
// the phase from the counts.
template <class Row, class Out, class In, class Greater>
void sort_chains(const Slots& slots, int gap, PassExchanges& passes, Row* row, std::int32_t* keys_with, Out take,
                 In put, Greater is_greater) {
    assert(phase_fits(slots, gap));
    const int n = slots.size;
    std::fill_n(keys_with, n / gap + 2, 0);
    int greatest = 0;
    for (int chain = 0; chain < gap; ++chain) {
        int size = 0;
        for (int at = chain; at < n; at += gap) row[size++] = take(at);
        greatest = std::max(greatest, insertion_sort(row, size, keys_with, is_greater));
        size = 0;
        for (int at = chain; at < n; at += gap) put(at, row[size++]);
    }
    // Pass k exchanges once for every key with a count of k or more; the
    // last pass, one past the greatest count, exchanges nothing.
    passes.assign(static_cast<std::size_t>(greatest) + 1, 0);
    std::int32_t at_least = 0;
    for (int k = greatest; k >= 1; --k) {
        at_least += keys_with[static_cast<std::size_t>(k)];
        passes[static_cast<std::size_t>(k) - 1] = at_least;
    }
}

}  // namespace

InsertionScratch::InsertionScratch(int size, bool tails)
    : keys_with_(std::make_unique_for_overwrite<std::int32_t[]>(static_cast<std::size_t>(size) + 2)) {
    if (tails)
        tailed_ = std::make_unique_for_overwrite<TailedKey[]>(static_cast<std::size_t>(size));
    else
        row_ = std::make_unique_for_overwrite<Key[]>(static_cast<std::size_t>(size));
}

// On a cache line of its own: the loop that moves a key up its row is a few
// instructions, and where the linker happened to place the function decided
// whether they straddled two lines, which cost a fifth of the phase.
__attribute__((aligned(64))) void phase_by_insertion(const Slots& slots, int gap, PassExchanges& passes,
                                                     InsertionScratch& scratch) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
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
