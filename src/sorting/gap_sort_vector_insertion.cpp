// The phase of the gap sort made by insertion four chains at a time, with
// 256-bit vectors: the four chains side by side in the lanes of a row, each
// row's keys moved down their lanes together (see gap_sort_insertion.cpp
// for why the passes of a phase follow from each key's count of greater
// keys in front of it). Built for any x86-64 processor and used only where
// it has AVX2.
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
#include <memory>

#include "core/processor_features.hpp"
#include "sorting/avx2_keys.hpp"

namespace corvamel::gap_sort_kernels {

#if defined(__x86_64__)

namespace {

using avx2::greater;
using avx2::lanes;
using avx2::load;
using avx2::store;

// The counts of the keys that moved each number of places, a histogram for
// each lane (so that the four counts of a row never wait on one another),
// and the greatest count.
struct Tally {
    std::int32_t* keys_with[4];
    int greatest = 0;
    void add_all(const std::int64_t* counts, int size) {
        std::int32_t* const k0 = keys_with[0];
        std::int32_t* const k1 = keys_with[1];
        std::int32_t* const k2 = keys_with[2];
        std::int32_t* const k3 = keys_with[3];
        std::int64_t most = greatest;
        for (int i = 0; i < size; i += 4) {
            ++k0[counts[i]];
            ++k1[counts[i + 1]];
            ++k2[counts[i + 2]];
            ++k3[counts[i + 3]];
            most = std::max({most, counts[i], counts[i + 1], counts[i + 2], counts[i + 3]});
        }
        greatest = static_cast<int>(most);
    }
};

// Sorts the rows of a bundle by insertion, each row's four keys moved down
// their lanes side by side. Forwards, each key's count, the number of
// places it moved, goes into `counts` at the row it came from; Backwards
// (the rows of the chains taken from their back), the counts go with their
// keys, to be turned into counts of the keys in front once all are in
// place. row[-1] holds the least key in every lane, and counts[-4 .. -1]
// are there to be read.
template <bool Backwards>
CORVAMEL_AVX2 void sort_rows(VectorRow* row, std::int64_t* counts, int rows) {
    for (int r = 1; r < rows; ++r) {
        const __m256i kh = load(row[r].high);
        const __m256i kl = load(row[r].low);
        __m256i ph = load(row[r - 1].high);
        __m256i pl = load(row[r - 1].low);
        __m256i gt = greater(ph, pl, kh, kl);
        if (lanes(gt) == 0) {
            if constexpr (!Backwards) store(counts + 4 * r, _mm256_setzero_si256());
            continue;
        }
        __m256i active = _mm256_set1_epi64x(-1);
        __m256i ch = kh, cl = kl;  // what row `at` holds now, where a lane is not moving
        __m256i cc = _mm256_setzero_si256(), pc = cc;
        if constexpr (Backwards) pc = load(counts + 4 * (r - 1));
        __m256i moves = _mm256_setzero_si256();
        int at = r;
        for (;;) {
            store(row[at].high, _mm256_blendv_epi8(ch, _mm256_blendv_epi8(kh, ph, gt), active));
            store(row[at].low, _mm256_blendv_epi8(cl, _mm256_blendv_epi8(kl, pl, gt), active));
            if constexpr (Backwards)
                store(counts + 4 * at, _mm256_blendv_epi8(cc, _mm256_blendv_epi8(moves, pc, gt), active));
            moves = _mm256_sub_epi64(moves, gt);
            active = gt;
            --at;
            if (lanes(active) == 0) break;
            ch = ph;
            cl = pl;
            cc = pc;
            // At row 0 the row in front is the least key, which stops every lane.
            ph = load(row[at - 1].high);
            pl = load(row[at - 1].low);
            if constexpr (Backwards) pc = load(counts + 4 * (at - 1));
            gt = _mm256_and_si256(greater(ph, pl, kh, kl), active);
        }
        if constexpr (!Backwards) store(counts + 4 * r, moves);
    }
}

// Chains first .. first + 3: `rows` rows each, and some of them one more.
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
        for (int r = 0; r < rows; ++r) {
            store(row[r].high, load(high + first + r * gap));
            store(row[r].low, load(low + first + r * gap));
        }
        if (longer > 0) {
            // The lanes without the row get a key no other is above.
            for (int lane = 0; lane < 4; ++lane) {
                row[rows].high[lane] = lane < longer ? high[last + lane] : INT64_MAX;
                row[rows].low[lane] = lane < longer ? low[last + lane] : INT64_MAX;
            }
        }
        store(counts, _mm256_setzero_si256());
        sort_rows<false>(row, counts, all);
        tally.add_all(counts, 4 * all);
        for (int r = 0; r < rows; ++r) {
            store(high + first + r * gap, load(row[r].high));
            store(low + first + r * gap, load(row[r].low));
        }
        for (int lane = 0; lane < longer; ++lane) {
            high[last + lane] = row[rows].high[lane];
            low[last + lane] = row[rows].low[lane];
        }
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
    sort_rows<true>(row, counts, all);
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
        store(counts + 4 * r, count);
    }
    tally.add_all(counts, 4 * all);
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

// Room for a phase at the least gap: a row for each of the size / gap + 1
// slots of the longest chain, and one more, which the bundle's lanes without
// a key of the last row fill.
// In front of the rows, a row of the least key, where a key moved down its
// lane stops without a test for the first row, and the counts of that row.
VectorInsertionScratch::VectorInsertionScratch(int size)
    : rows_(static_cast<std::size_t>(size) / vector_insertion_min_gap + 2),
      row_(std::make_unique_for_overwrite<VectorRow[]>(rows_ + 1)),
      counts_(std::make_unique<std::int64_t[]>(4 * (rows_ + 1))),
      keys_with_(std::make_unique_for_overwrite<std::int32_t[]>(4 * rows_)) {
    std::fill_n(row_[0].high, 4, INT64_MIN);
    std::fill_n(row_[0].low, 4, INT64_MIN);
}

void phase_by_vector_insertion(const Slots& slots, int gap, PassExchanges& passes, VectorInsertionScratch& scratch) {
    assert(phase_fits(slots, gap) && gap >= vector_insertion_min_gap);
    assert(vector_kernel_available());
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    const int n = slots.size;
    const int most = n / gap + 2;
    std::int32_t* const keys_with = scratch.keys_with_.get();
    std::fill_n(keys_with, 4 * most, 0);
    Tally tally{{keys_with, keys_with + most, keys_with + 2 * most, keys_with + 3 * most}};
    for (int first = 0; first < gap; first += 4) {
        // The last bundle may take chains of the one before again: they
        // are in order, so their keys move no place and count nothing.
        const int from = std::min(first, gap - 4);
        const int rows = (n - (from + 3) + gap - 1) / gap;
        sort_bundle(high, low, from, gap, rows, n, scratch.row_.get() + 1, scratch.counts_.get() + 4, tally);
    }
    // Pass k exchanges once for every key with a count of k or more; the
    // last pass, one past the greatest count, exchanges nothing.
    passes.assign(static_cast<std::size_t>(tally.greatest) + 1, 0);
    std::int32_t at_least = 0;
    for (int k = tally.greatest; k >= 1; --k) {
        at_least += keys_with[k] + keys_with[most + k] + keys_with[2 * most + k] + keys_with[3 * most + k];
        passes[static_cast<std::size_t>(k) - 1] = at_least;
    }
}

#else

VectorInsertionScratch::VectorInsertionScratch(int) : rows_(0) {}
void phase_by_vector_insertion(const Slots&, int, PassExchanges&, VectorInsertionScratch&) {
    assert(!"no vector insertion on this processor");
}

#endif

}  // namespace corvamel::gap_sort_kernels
