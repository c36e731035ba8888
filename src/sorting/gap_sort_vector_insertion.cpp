// The phase of the gap sort made by insertion four chains at a time, with
// 256-bit vectors: four neighbouring chains side by side in the lanes of a
// row, each row's keys moved down their lanes together (see
// gap_sort_insertion.cpp for why the passes of a phase follow from each
// key's count of greater keys in front of it). At the narrower gaps the
// rows are where the chains stand, four slots side by side; from
// rows_from_gap on they are copied out and back, so that a key moved up its
// chain moves to the next place in memory. Built for any x86-64 processor
// and used only where it has AVX2.
//
// A chain the passes turn nearly end over end (a table of sorted batches
// appended one after the other makes such chains at the middle gaps) would
// move nearly every key past nearly every other; it is sorted from its back
// instead, where each key moves past the few keys that are less than it,
// and the count of greater keys in front follows from the count of greater
// keys behind it and the key's place once sorted.
#include "sorting/gap_sort_kernels.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <climits>
#include <vector>

#include "core/processor_features.hpp"
#include "sorting/avx2_keys.hpp"

namespace corvamel::gap_sort_kernels {

#if defined(__x86_64__)

namespace {

using avx2::greater;
using avx2::lanes;
using avx2::load;
using avx2::store;

using Tally = MoveCounts<4>;

// The places each lane's key of a row moved.
CORVAMEL_AVX2 void add_row(Tally& tally, __m256i places) {
    alignas(32) std::int64_t lane[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane), places);
    for (std::size_t i = 0; i < 4; ++i) tally.add(lane[i], i);
}

// Where a bundle's rows are: copied out side by side, with a row of the
// least key in front of row 0 (where a key moved down its lane stops
// without a test for the first row), or where they stand in the table, a
// gap apart.
struct CopiedRows {
    VectorRow* row;
    static constexpr bool least_in_front = true;
    std::int64_t* high(int r) const { return row[r].high; }
    std::int64_t* low(int r) const { return row[r].low; }
};
struct TableRows {
    std::int64_t* high_at;  // of row 0
    std::int64_t* low_at;
    int gap;
    static constexpr bool least_in_front = false;
    std::int64_t* high(int r) const { return high_at + static_cast<std::ptrdiff_t>(r) * gap; }
    std::int64_t* low(int r) const { return low_at + static_cast<std::ptrdiff_t>(r) * gap; }
};

// Sorts `count` rows of a bundle by insertion, each row's four keys moved
// down their lanes side by side. Forwards, the places each key moved are
// counted in `tally`. Backwards (the rows of the chains copied out from
// their back), each key's count, of the greater keys behind it in its
// chain, goes with it in `counts`, to be turned into a count of the keys in
// front once all are in place; counts[-4 .. -1] are there to be read.
template <bool Backwards, class Rows>
CORVAMEL_AVX2 void sort_rows(const Rows& rows, int count, std::int64_t* counts, Tally& tally) {
    static_assert(!Backwards || Rows::least_in_front);
    for (int r = 1; r < count; ++r) {
        const __m256i kh = load(rows.high(r));
        const __m256i kl = load(rows.low(r));
        __m256i ph = load(rows.high(r - 1));
        __m256i pl = load(rows.low(r - 1));
        __m256i gt = greater(ph, pl, kh, kl);
        if (lanes(gt) == 0) continue;
        __m256i active = _mm256_set1_epi64x(-1);
        __m256i ch = kh, cl = kl;  // what row `at` holds now, where a lane is not moving
        __m256i cc = _mm256_setzero_si256(), pc = cc;
        if constexpr (Backwards) pc = load(counts + 4 * (r - 1));
        __m256i moves = _mm256_setzero_si256();
        int at = r;
        for (;;) {
            store(rows.high(at), _mm256_blendv_epi8(ch, _mm256_blendv_epi8(kh, ph, gt), active));
            store(rows.low(at), _mm256_blendv_epi8(cl, _mm256_blendv_epi8(kl, pl, gt), active));
            if constexpr (Backwards)
                store(counts + 4 * at, _mm256_blendv_epi8(cc, _mm256_blendv_epi8(moves, pc, gt), active));
            moves = _mm256_sub_epi64(moves, gt);
            active = gt;
            --at;
            if (lanes(active) == 0) break;
            ch = ph;
            cl = pl;
            cc = pc;
            // With the least key in front of row 0, every lane stops there;
            // without, the keys still moving stop at row 0.
            if (!Rows::least_in_front && at == 0) {
                gt = _mm256_setzero_si256();
                continue;
            }
            ph = load(rows.high(at - 1));
            pl = load(rows.low(at - 1));
            if constexpr (Backwards) pc = load(counts + 4 * (at - 1));
            gt = _mm256_and_si256(greater(ph, pl, kh, kl), active);
        }
        if constexpr (!Backwards) add_row(tally, moves);
    }
}

// Chains first .. first + 3: `rows` rows each, and some of them one more.
// Forwards, at the gaps where a chain's next key is close, the rows are
// sorted where they stand.
CORVAMEL_AVX2 void sort_bundle(std::int64_t* high, std::int64_t* low, int first, int gap, int rows, int size,
                               VectorRow* row, std::int64_t* counts, Tally& tally) {
    // The lanes with a row more, as a mask and one by one.
    const __m256i lane_index = _mm256_setr_epi64x(0, 1, 2, 3);
    const int longer = std::min(4, std::max(0, size - first - rows * gap));  // chains first .. first + longer - 1
    const __m256i longer_lanes = _mm256_cmpgt_epi64(_mm256_set1_epi64x(longer), lane_index);
    const int last = rows * gap + first;  // the extra row's first slot
    // Which way round: the pairs of rows half a chain apart that are out of
    // order, against those in order.
    int falls = 0;
    const int half = rows / 2;
    for (int r = 0; r < half; ++r) {
        const int a = first + r * gap, b = a + half * gap;
        falls += __builtin_popcount(static_cast<unsigned>(
            lanes(greater(load(high + a), load(low + a), load(high + b), load(low + b)))));
    }
    const bool backwards = 2 * falls > 4 * half;
    const int all = rows + (longer > 0);
    if (!backwards) {
        if (gap < rows_from_gap) {
            sort_rows<false>(TableRows{high + first, low + first, gap}, rows, counts, tally);
        } else {
            for (int r = 0; r < rows; ++r) {
                store(row[r].high, load(high + first + r * gap));
                store(row[r].low, load(low + first + r * gap));
            }
            sort_rows<false>(CopiedRows{row}, rows, counts, tally);
            for (int r = 0; r < rows; ++r) {
                store(high + first + r * gap, load(row[r].high));
                store(low + first + r * gap, load(row[r].low));
            }
        }
        // The keys of the row more, moved up their chains in the table once
        // the rest of each chain is in order.
        for (int lane = 0; lane < longer; ++lane)
            if (const int places = insert_up_chain(high, low, last + lane, gap); places != 0)
                tally.add(places, static_cast<std::size_t>(lane));
        return;
    }
    // From the back: row 0 is the extra row (or, in the lanes without
    // one, a key above no other), then the rest from the last up.
    const int top = all - 1;
    const int shift = longer > 0;
    if (longer > 0) {
        for (int lane = 0; lane < 4; ++lane) {
            row[0].high[lane] = lane < longer ? high[last + lane] : INT64_MIN;
            row[0].low[lane] = lane < longer ? low[last + lane] : INT64_MIN;
        }
    }
    for (int r = 0; r < rows; ++r) {
        store(row[shift + r].high, load(high + first + (rows - 1 - r) * gap));
        store(row[shift + r].low, load(low + first + (rows - 1 - r) * gap));
    }
    std::fill_n(counts, 4 * all, 0);
    sort_rows<true>(CopiedRows{row}, all, counts, tally);
    // Each key's count is of the greater keys behind it in the chain; the
    // ones in front are the rest of the keys greater than it, all of
    // those above its group of equal keys.
    __m256i greater_above = _mm256_setzero_si256();
    const __m256i filler_lanes = longer > 0 ? _mm256_andnot_si256(longer_lanes, _mm256_set1_epi64x(-1))
                                            : _mm256_setzero_si256();
    for (int r = top; r >= 0; --r) {
        if (r < top) {
            const __m256i h = load(row[r].high), l = load(row[r].low);
            const __m256i equal = _mm256_and_si256(_mm256_cmpeq_epi64(h, load(row[r + 1].high)),
                                                   _mm256_cmpeq_epi64(l, load(row[r + 1].low)));
            greater_above = _mm256_blendv_epi8(_mm256_set1_epi64x(top - r), greater_above, equal);
        }
        __m256i count = _mm256_sub_epi64(greater_above, load(counts + 4 * r));
        if (r == 0) count = _mm256_andnot_si256(filler_lanes, count);
        add_row(tally, count);
    }
    // Back into the chains, the lanes without the extra row from row 1 on.
    for (int r = 0; r < rows; ++r) {
        const __m256i h = _mm256_blendv_epi8(load(row[r + shift].high), load(row[r].high), longer_lanes);
        const __m256i l = _mm256_blendv_epi8(load(row[r + shift].low), load(row[r].low), longer_lanes);
        store(high + first + r * gap, h);
        store(low + first + r * gap, l);
    }
    for (int lane = 0; lane < longer; ++lane) {
        high[last + lane] = row[rows].high[lane];
        low[last + lane] = row[rows].low[lane];
    }
}

}  // namespace

void phase_by_vector_insertion(const Slots& slots, int gap, PassExchanges& passes, InsertionScratch& scratch) {
    assert(phase_fits(slots, gap) && gap >= vector_insertion_min_gap);
    assert(vector_kernel_available());
    assert(scratch.vector_rows() >= static_cast<std::size_t>(slots.size / gap + 2));
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    const int n = slots.size;
    // In front of the rows, a row of the least key, where a key moved down
    // its lane stops without a test for the first row, and the counts of
    // that row, which are read and never kept. The rows share their room
    // with the rows of phase_by_insertion, so they are written each phase.
    VectorRow* const row = scratch.vector_row() + 1;
    std::int64_t* const counts = scratch.vector_counts() + 4;
    std::fill_n(row[-1].high, 4, INT64_MIN);
    std::fill_n(row[-1].low, 4, INT64_MIN);
    std::fill_n(counts - 4, 4, 0);
    Tally tally(scratch.keys_with());
    for (int first = 0; first < gap; first += 4) {
        // The last bundle may take chains of the one before again: they
        // are in order, so their keys move no place and count nothing.
        const int from = std::min(first, gap - 4);
        const int rows = (n - (from + 3) + gap - 1) / gap;
        sort_bundle(high, low, from, gap, rows, n, row, counts, tally);
    }
    tally.passes_into(passes);
}

#else

void phase_by_vector_insertion(const Slots&, int, PassExchanges&, InsertionScratch&) {
    assert(!"no vector insertion on this processor");
}

#endif

}  // namespace corvamel::gap_sort_kernels
