// The passes of the gap sort. A pass at gap g makes `count` compare-exchanges,
// at p = 0, 1, ..., count - 1, each between slots p and p + g, in that order,
// and says how many exchanged and where the last one was.
//
// pass_reference is that loop as it reads, and the definition of a pass.
// The fast kernels below it give the same exchanges, the same count and the
// same last exchange on every table they accept; they differ only in speed.
// kernel_for is the one place that picks between them (and bundles_pay,
// below, the one that says where a phase is made in bundles instead), and
// the tests hold every kernel to the reference on tables of every gap.
//
// What every kernel relies on (asserted): a gap of at least 1, a count of at
// least 0, and the slots a pass touches, 0 to count - 1 + gap, inside the
// table. No kernel needs aligned slots: every vector load and store is an
// unaligned one.
//
// A phase is every pass at one gap: the first over all size - gap
// compare-exchanges, each later one ending where the pass before made its
// last exchange, until a pass exchanges nothing. phase_of_passes makes it
// pass after pass with a kernel above. A compare-exchange at p touches only
// slots p and p + gap, so the slots fall into chains (c, c + gap, c + 2 gap
// ...) that no compare-exchange joins, and a pass over the table is one
// pass over each chain: pass k of the phase makes, on every chain, the
// exchanges of that chain's own pass k. phase_bundles therefore sorts a few
// neighbouring chains at a time, pass after pass until they are in order,
// while they are in the cache, and adds what its pass k exchanged to the
// count of pass k. Each compare-exchange that exchanges is the one the
// plain phase makes, on the same two slots holding the same keys; the
// counts of every pass, the number of passes and the final order are the
// plain phase's (the tests hold the two to each other).
//
// phase_by_insertion makes a phase without passes: it finds, for every key,
// how many greater keys stand in front of it in its chain, which is how
// many passes move it, and sorts each chain by moving each key up past
// those keys. The counts of every pass, the number of passes and the final
// order are the plain phase's; the exchanges are made key after key. Where
// the passes have no vectors (and for a table with tails) it is the
// quickest way: it compares once for each exchange and once for each key.
//
// Which way each phase is made is chosen in gap_sort.cpp: in bundles with
// AVX-512 where they pay; with AVX2 alone by vector insertion on long
// chains, pass after pass with the AVX2 kernel on short ones and by
// insertion at the least gaps; by insertion everywhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sorting/sort_table.hpp"

namespace corvamel::gap_sort_kernels {

struct Slots {
    std::int64_t* high;
    std::int64_t* low;
    std::uint32_t* tail_ids;  // read only by the reference
    const std::vector<std::string>* tails;
    int size;  // the number of slots
};

// The arrays of the table, to sort it in place.
Slots slots_of(SortTable& table);

// What every kernel asserts before it starts.
inline bool pass_fits(const Slots& slots, int count, int gap) {
    return gap >= 1 && count >= 0 && count + gap <= slots.size;
}

struct Pass {
    std::int32_t exchanges = 0;
    std::int32_t last = -1;  // the p of the last compare-exchange that exchanged
};

using Kernel = Pass (*)(const Slots& slots, int count, int gap);

// The reference: one compare-exchange after the other, keys first and tails
// where the keys are equal. Any table, any gap. It is also the kernel for a
// table with tails, which no fast kernel compares.
Pass pass_reference(const Slots& slots, int count, int gap);

// Fast, keys only (a table without tails), any gap: each compare-exchange
// without a branch, and at gap 1 the upper slot carried in registers.
Pass pass_keys(const Slots& slots, int count, int gap);

// Fast, keys only, any gap, with 256-bit vectors (gap_sort_vector.cpp); only
// where vector_kernel_available() is true.
bool vector_kernel_available();
Pass pass_keys_vector(const Slots& slots, int count, int gap);

// The switch: the kernel the gap sort runs on this table.
Kernel kernel_for(const SortTable& table);

// The exchanges of each pass of a phase, in order; one entry per pass, the
// last one 0.
using PassExchanges = std::vector<std::int32_t>;

// A phase made with `kernel`, one pass over the table after the other. Any
// gap with 2 x gap <= size (the gaps of the sort).
void phase_of_passes(Kernel kernel, const Slots& slots, int gap, PassExchanges& passes);

// A phase made chain by chain, in bundles of neighbouring chains (see
// above), with AVX-512 (gap_sort_bundles.cpp). Keys only (a table without
// tails); only where bundle_kernel_available() is true, and for gaps from
// bundle_min_gap on, with 2 x gap <= size.
bool bundle_kernel_available();
inline constexpr int bundle_min_gap = 2;

// Where a bundle's rows are sorted at the gaps from bundle_scratch_from_gap
// on: room for one bundle of such a gap of a table of `size` slots, kept
// from phase to phase, so that its memory is found and touched once a sort
// and not once a phase.
inline constexpr int bundle_scratch_from_gap = 64;
class BundleScratch {
public:
    explicit BundleScratch(int size);
    std::int64_t* high() { return words_.get(); }
    std::int64_t* low() { return words_.get() + half_; }
    std::size_t slots() const { return half_; }  // of each of the two

private:
    std::size_t half_;
    std::unique_ptr<std::int64_t[]> words_;
};

void phase_bundles(const Slots& slots, int gap, PassExchanges& passes, BundleScratch& scratch);

struct Key {
    std::int64_t high;
    std::int64_t low;
};
struct TailedKey {
    std::int64_t high;
    std::int64_t low;
    std::uint32_t tail;
};
// Four chains side by side, a key of each.
struct alignas(64) VectorRow {
    std::int64_t high[4];
    std::int64_t low[4];
};

// Where insertion sorts the chains of a table of `size` slots, kept from
// phase to phase, so that its memory is found once a sort: the rows of a
// chain's keys (with their tails, for a table that has them) and, for the
// vector form, the rows of four chains side by side, with the count of each
// key for the chains it sorts from their back. Both kinds of row share one
// block: a phase is made one way or the other, and the block is only
// touched as far as a phase writes rows (each writes its rows before it
// reads them). So are the counts of the keys that moved each number of
// places, which grow as far as a phase's greatest count.
class InsertionScratch {
public:
    InsertionScratch(int size, bool tails, bool vectors = false);

    Key* row() { return static_cast<Key*>(rows_.get()); }
    TailedKey* tailed() { return tails_ ? static_cast<TailedKey*>(rows_.get()) : nullptr; }
    // Room for vector_rows() rows, and one in front of them.
    VectorRow* vector_row() { return static_cast<VectorRow*>(rows_.get()); }
    std::size_t vector_rows() const { return vector_rows_; }
    std::int64_t* vector_counts() { return vector_counts_.get(); }  // 4 for each row
    std::vector<std::int32_t>& keys_with() { return keys_with_; }

private:
    struct Free {
        void operator()(void* block) const;
    };
    bool tails_;
    std::size_t vector_rows_;
    std::unique_ptr<void, Free> rows_;
    std::unique_ptr<std::int64_t[]> vector_counts_;
    std::vector<std::int32_t> keys_with_;
};

// What both forms of insertion count: the keys that moved each number of
// places, in `Lanes` tallies side by side (keys_with[Lanes c + lane], so
// that the counts of keys moved side by side never wait on one another),
// grown as far as the greatest count of the phase: their pages are touched
// only that far, and most phases move no key more than a few places.
template <std::size_t Lanes>
class MoveCounts {
public:
    explicit MoveCounts(std::vector<std::int32_t>& keys_with) : keys_with_(keys_with) { keys_with_.clear(); }
    void add(std::int64_t places, std::size_t lane = 0) {
        const std::size_t at = Lanes * static_cast<std::size_t>(places) + lane;
        if (at >= keys_with_.size()) [[unlikely]]
            keys_with_.resize(Lanes * static_cast<std::size_t>(places) + Lanes);
        ++keys_with_[at];
    }
    // Pass k exchanges once for every key with a count of k or more; the
    // last pass, one past the greatest count, exchanges nothing.
    void passes_into(PassExchanges& passes) const {
        const std::size_t greatest = keys_with_.empty() ? 0 : keys_with_.size() / Lanes - 1;
        passes.assign(greatest + 1, 0);
        std::int32_t at_least = 0;
        for (std::size_t k = greatest; k >= 1; --k) {
            for (std::size_t lane = 0; lane < Lanes; ++lane) at_least += keys_with_[Lanes * k + lane];
            passes[k - 1] = at_least;
        }
    }

private:
    std::vector<std::int32_t>& keys_with_;
};

// Moves the key in slot `at` up its chain, a gap at a time, past the greater
// keys in front of it, and says how many places it moved. (A slot `gap` or
// more from the front has a slot of its chain a gap in front of it.)
inline int insert_up_chain(std::int64_t* high, std::int64_t* low, int at, int gap) {
    const std::int64_t kh = high[at], kl = low[at];
    int places = 0;
    while (at >= gap && (high[at - gap] > kh || (high[at - gap] == kh && low[at - gap] > kl))) {
        high[at] = high[at - gap];
        low[at] = low[at - gap];
        at -= gap;
        ++places;
    }
    if (places != 0) {
        high[at] = kh;
        low[at] = kl;
    }
    return places;
}

// A phase made by insertion, chain by chain (gap_sort_insertion.cpp): the
// exchanges of each pass counted and not made pass after pass, the same
// counts and the same order at the end. Any table (with tails too), any
// gap with 2 x gap <= size, any processor. A chain is sorted in a row of
// its own from rows_from_gap on, and for a table with tails; below that,
// where it stands (measured on random tables and on sorted batches).
inline constexpr int rows_from_gap = 64;
void phase_by_insertion(const Slots& slots, int gap, PassExchanges& passes, InsertionScratch& scratch);

// A phase made by insertion with 256-bit vectors, four chains at a time
// (gap_sort_vector_insertion.cpp): the same counts and the same order as
// phase_by_insertion. Keys only (a table without tails), gaps from
// vector_insertion_min_gap on with 2 x gap <= size, only where
// vector_kernel_available() is true.
inline constexpr int vector_insertion_min_gap = 4;
void phase_by_vector_insertion(const Slots& slots, int gap, PassExchanges& passes, InsertionScratch& scratch);

// Where, without bundles, insertion beats the vector passes (measured on
// random tables and on sorted batches): with vectors for chains of 64 slots
// or more, and without at the gaps below vector_insertion_min_gap, where the
// passes compare the whole table once a pass for few exchanges.
inline bool vector_insertion_pays(int size, int gap) { return gap >= vector_insertion_min_gap && size / gap >= 64; }
inline bool insertion_pays(int gap) { return gap < vector_insertion_min_gap; }

// Where bundles are worth their set-up: chains of 16 slots or more (at the
// widest gaps, with two or three slots to a chain, a pass over the table
// is quicker, and so is the pass at gap 1, which has one chain).
inline bool bundles_pay(int size, int gap) { return gap >= bundle_min_gap && size / gap >= 16; }

// What a phase relies on (asserted).
inline bool phase_fits(const Slots& slots, int gap) { return gap >= 1 && 2 * static_cast<long>(gap) <= slots.size; }

}  // namespace corvamel::gap_sort_kernels
