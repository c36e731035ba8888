// The phase of the gap sort in bundles of chains, with 512-bit vectors (see
// gap_sort_kernels.hpp for why a phase may be made chain by chain). Built
// for any x86-64 processor and used only where the processor has AVX-512;
// elsewhere the gap sort makes its phases pass after pass.
//
// A bundle is a few neighbouring chains, from chain `first` on: eight for
// gaps from 8 on, four for gaps 4 to 7, two for gaps 2 and 3. Row r of a
// bundle is the slots first + r x gap ... first + r x gap + lanes - 1, one
// of each chain, which lie side by side in the table, so that a row is one
// vector of high words and one of low (of 512, 256 or 128 bits). A pass
// over the bundle compares each row with the row above and carries the
// greater keys up in registers, as a bubble pass does.
//
// A sweep makes several passes of the bundle in one trip over its rows:
// pass j + 1 follows pass j, taking each row as pass j leaves it, so a row
// is loaded and stored once for all the passes of the sweep (a pass over
// the table streams all of it through the cache, and that traffic, not the
// compares, was the cost of the passes), and the passes' carries, which do
// not wait on one another, are worked on side by side. What a pass of a
// sweep compares beyond the rows the plain pass would compare (below the
// first exchange of the pass before less one, or from its last exchange on)
// is in order already and exchanges nothing, so every pass exchanges what
// the plain pass does.
#include "sorting/gap_sort_kernels.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/processor_features.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvamel::gap_sort_kernels {

#if defined(__x86_64__)

namespace {

#define CORVAMEL_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl")))

constexpr std::int64_t greatest_key_word = std::numeric_limits<std::int64_t>::max();

// The vector operations of a bundle of 8, 4 or 2 lanes.
template <int Lanes>
struct Vectors;

template <>
struct Vectors<8> {
    using V = __m512i;
    CORVAMEL_AVX512 static V load(const std::int64_t* at) { return _mm512_loadu_si512(at); }
    CORVAMEL_AVX512 static void store(std::int64_t* at, V v) { _mm512_storeu_si512(at, v); }
    CORVAMEL_AVX512 static V load(V fill, __mmask8 lanes, const std::int64_t* at) {
        return _mm512_mask_loadu_epi64(fill, lanes, at);
    }
    CORVAMEL_AVX512 static void store(std::int64_t* at, __mmask8 lanes, V v) { _mm512_mask_storeu_epi64(at, lanes, v); }
    CORVAMEL_AVX512 static V all(std::int64_t x) { return _mm512_set1_epi64(x); }
    CORVAMEL_AVX512 static __mmask8 greater(V a, V b) { return _mm512_cmpgt_epi64_mask(a, b); }
    CORVAMEL_AVX512 static __mmask8 equal(V a, V b) { return _mm512_cmpeq_epi64_mask(a, b); }
    CORVAMEL_AVX512 static V blend(__mmask8 m, V a, V b) { return _mm512_mask_blend_epi64(m, a, b); }
    CORVAMEL_AVX512 static V add(V a, __mmask8 m, V b) { return _mm512_mask_add_epi64(a, m, a, b); }
    CORVAMEL_AVX512 static V min(V a, __mmask8 m, V b) { return _mm512_mask_min_epi64(a, m, a, b); }
    CORVAMEL_AVX512 static V move(V a, __mmask8 m, V b) { return _mm512_mask_mov_epi64(a, m, b); }
    CORVAMEL_AVX512 static void lanes_of(V v, std::int64_t* out) { _mm512_storeu_si512(out, v); }
};

template <>
struct Vectors<4> {
    using V = __m256i;
    CORVAMEL_AVX512 static V load(const std::int64_t* at) { return _mm256_loadu_si256(reinterpret_cast<const V*>(at)); }
    CORVAMEL_AVX512 static void store(std::int64_t* at, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(at), v); }
    CORVAMEL_AVX512 static V load(V fill, __mmask8 lanes, const std::int64_t* at) {
        return _mm256_mask_loadu_epi64(fill, lanes, at);
    }
    CORVAMEL_AVX512 static void store(std::int64_t* at, __mmask8 lanes, V v) { _mm256_mask_storeu_epi64(at, lanes, v); }
    CORVAMEL_AVX512 static V all(std::int64_t x) { return _mm256_set1_epi64x(x); }
    CORVAMEL_AVX512 static __mmask8 greater(V a, V b) { return _mm256_cmpgt_epi64_mask(a, b); }
    CORVAMEL_AVX512 static __mmask8 equal(V a, V b) { return _mm256_cmpeq_epi64_mask(a, b); }
    CORVAMEL_AVX512 static V blend(__mmask8 m, V a, V b) { return _mm256_mask_blend_epi64(m, a, b); }
    CORVAMEL_AVX512 static V add(V a, __mmask8 m, V b) { return _mm256_mask_add_epi64(a, m, a, b); }
    CORVAMEL_AVX512 static V min(V a, __mmask8 m, V b) { return _mm256_mask_min_epi64(a, m, a, b); }
    CORVAMEL_AVX512 static V move(V a, __mmask8 m, V b) { return _mm256_mask_mov_epi64(a, m, b); }
    CORVAMEL_AVX512 static void lanes_of(V v, std::int64_t* out) { _mm256_storeu_si256(reinterpret_cast<V*>(out), v); }
};

template <>
struct Vectors<2> {
    using V = __m128i;
    CORVAMEL_AVX512 static V load(const std::int64_t* at) { return _mm_loadu_si128(reinterpret_cast<const V*>(at)); }
    CORVAMEL_AVX512 static void store(std::int64_t* at, V v) { _mm_storeu_si128(reinterpret_cast<V*>(at), v); }
    CORVAMEL_AVX512 static V load(V fill, __mmask8 lanes, const std::int64_t* at) {
        return _mm_mask_loadu_epi64(fill, lanes, at);
    }
    CORVAMEL_AVX512 static void store(std::int64_t* at, __mmask8 lanes, V v) { _mm_mask_storeu_epi64(at, lanes, v); }
    CORVAMEL_AVX512 static V all(std::int64_t x) { return _mm_set1_epi64x(x); }
    CORVAMEL_AVX512 static __mmask8 greater(V a, V b) { return _mm_cmpgt_epi64_mask(a, b); }
    CORVAMEL_AVX512 static __mmask8 equal(V a, V b) { return _mm_cmpeq_epi64_mask(a, b); }
    CORVAMEL_AVX512 static V blend(__mmask8 m, V a, V b) { return _mm_mask_blend_epi64(m, a, b); }
    CORVAMEL_AVX512 static V add(V a, __mmask8 m, V b) { return _mm_mask_add_epi64(a, m, a, b); }
    CORVAMEL_AVX512 static V min(V a, __mmask8 m, V b) { return _mm_mask_min_epi64(a, m, a, b); }
    CORVAMEL_AVX512 static V move(V a, __mmask8 m, V b) { return _mm_mask_mov_epi64(a, m, b); }
    CORVAMEL_AVX512 static void lanes_of(V v, std::int64_t* out) { _mm_storeu_si128(reinterpret_cast<V*>(out), v); }
};

// The rows of one bundle. Every lane has the rows below `full`; the lanes
// in `tail` have one row more, row `full`, which reads as the greatest key
// in the other lanes (a key that never exchanges) and is written only in
// its own lanes.
template <int Lanes>
struct Bundle {
    using Ops = Vectors<Lanes>;
    using V = typename Ops::V;
    struct Row {
        V high, low;
    };

    std::int64_t* high;  // slot `first` of the table
    std::int64_t* low;
    std::ptrdiff_t gap;
    int full;
    __mmask8 tail;

    int rows() const { return full + (tail != 0 ? 1 : 0); }

    CORVAMEL_AVX512 Row load_full(int r) const {
        const std::ptrdiff_t at = r * gap;
        return {Ops::load(high + at), Ops::load(low + at)};
    }

    CORVAMEL_AVX512 void store_full(int r, const Row& row) const {
        const std::ptrdiff_t at = r * gap;
        Ops::store(high + at, row.high);
        Ops::store(low + at, row.low);
    }

    CORVAMEL_AVX512 Row load(int r) const {
        if (r < full) return load_full(r);
        const std::ptrdiff_t at = r * gap;
        const V greatest = Ops::all(greatest_key_word);
        return {Ops::load(greatest, tail, high + at), Ops::load(greatest, tail, low + at)};
    }

    CORVAMEL_AVX512 void store(int r, const Row& row) const {
        if (r < full) return store_full(r, row);
        const std::ptrdiff_t at = r * gap;
        Ops::store(high + at, tail, row.high);
        Ops::store(low + at, tail, row.low);
    }
};

// What one pass of a sweep has done so far: the exchanges in each lane,
// and in each lane the first and the last compare that exchanged.
template <int Lanes>
struct Tally {
    using Ops = Vectors<Lanes>;
    typename Ops::V exchanges;
    typename Ops::V first;
    typename Ops::V last;

    CORVAMEL_AVX512 static Tally fresh() {
        return {Ops::all(0), Ops::all(std::numeric_limits<std::int64_t>::max()), Ops::all(-1)};
    }

    CORVAMEL_AVX512 void count(__mmask8 swap) { exchanges = Ops::add(exchanges, swap, Ops::all(1)); }

    // The last pass of a sweep also notes where it exchanged, for the
    // bounds of the next sweep.
    CORVAMEL_AVX512 void count_and_place(__mmask8 swap, int compare) {
        count(swap);
        const auto at = Ops::all(compare);
        first = Ops::min(first, swap, at);
        last = Ops::move(last, swap, at);
    }
};

// One compare-exchange in every lane between a pass's carry and the row
// that comes to it: the carry keeps the greater keys and `row` becomes the
// lesser, the row the pass leaves behind. The three compares stand side
// by side, not one under the mask of another: the carry waits on them from
// row to row.
template <int Lanes>
CORVAMEL_AVX512 inline __mmask8 greater(const typename Bundle<Lanes>::Row& a, const typename Bundle<Lanes>::Row& b) {
    using Ops = Vectors<Lanes>;
    const __mmask8 above = Ops::greater(a.high, b.high);
    const __mmask8 equal = Ops::equal(a.high, b.high);
    const __mmask8 low_above = Ops::greater(a.low, b.low);
    return _kor_mask8(above, _kand_mask8(equal, low_above));
}

template <int Lanes>
CORVAMEL_AVX512 inline __mmask8 compare_exchange(typename Bundle<Lanes>::Row& carry,
                                                 typename Bundle<Lanes>::Row& row) {
    using Ops = Vectors<Lanes>;
    const __mmask8 swap = greater<Lanes>(carry, row);
    const typename Bundle<Lanes>::Row lower{Ops::blend(swap, carry.high, row.high), Ops::blend(swap, carry.low, row.low)};
    carry = {Ops::blend(swap, row.high, carry.high), Ops::blend(swap, row.low, carry.low)};
    row = lower;
    return swap;
}

struct SweepResult {
    std::int32_t exchanges[8];  // of each pass
    int first;                  // the first and last compare that exchanged in the last pass
    int last;
};

// The lanes of a tally added up, and where its pass exchanged first and
// last in any lane.
template <int Lanes>
CORVAMEL_AVX512 inline std::int32_t sum(const Tally<Lanes>& tally) {
    std::int64_t lanes[8] = {};
    Vectors<Lanes>::lanes_of(tally.exchanges, lanes);
    std::int64_t total = 0;
    for (const std::int64_t lane : lanes) total += lane;
    return static_cast<std::int32_t>(total);
}

template <int Lanes>
CORVAMEL_AVX512 inline void place(SweepResult& result, const Tally<Lanes>& tally) {
    std::int64_t first[8];
    std::int64_t last[8];
    std::fill(std::begin(first), std::end(first), std::numeric_limits<std::int64_t>::max());
    std::fill(std::begin(last), std::end(last), -1);
    Vectors<Lanes>::lanes_of(tally.first, first);
    Vectors<Lanes>::lanes_of(tally.last, last);
    result.first = static_cast<int>(std::min<std::int64_t>(*std::min_element(first, first + 8),
                                                           std::numeric_limits<int>::max()));
    result.last = static_cast<int>(*std::max_element(last, last + 8));
}

// Passes passes over the compares from..to - 1 (compare r between rows r
// and r + 1) in one trip over the rows from..to, as a pipeline of one stage
// a pass. Each stage takes S + 1 = to - from + 1 rows in turn: the first
// becomes its carry, each later one is compared with the carry and the
// lesser goes on to the next stage, and at the end the carry goes on. The
// last stage's rows are done, in the order of the table. A row leaves a
// stage one tick after it came, and comes to the next stage the tick after
// that, so stage j takes its row i at tick 2 j + i: in one tick every stage
// works on what the tick before left it, and the stages do not wait on one
// another. Needs to - from >= 2 x Passes - 1.
//
// The ticks of filling and draining the pipeline are spelt out at compile
// time, so that the carries and the rows between stages stay in registers.
template <int Lanes, int Passes>
struct Pipeline {
    static_assert(Passes >= 1 && Passes <= 8);
    using Row = typename Bundle<Lanes>::Row;
    Bundle<Lanes> bundle;
    int from;
    int rows;  // S
    Row carry[Passes];
    Row in[Passes];  // the row each stage takes at this tick
    Tally<Lanes> tally[Passes];
    int done;  // the next row the last stage hands on

    // Stage J at the tick where it takes its row I, of 0..S + 1 (I = S + 1:
    // no row comes, the carry goes on).
    template <int J>
    CORVAMEL_AVX512 inline void stage(int i, bool first_row, bool carry_out) {
        Row out;
        if (first_row) {
            carry[J] = in[J];
            return;
        }
        if (carry_out) {
            out = carry[J];
        } else {
            out = in[J];
            const __mmask8 swap = compare_exchange<Lanes>(carry[J], out);
            if constexpr (J == Passes - 1) tally[J].count_and_place(swap, from + i - 1); else tally[J].count(swap);
        }
        if constexpr (J == Passes - 1) bundle.store(done++, out); else in[J + 1] = out;
    }

    // A tick of filling, T = 0 .. 2 Passes - 2: stage j works when T >= 2 j.
    template <int T>
    CORVAMEL_AVX512 inline void fill_tick() {
        in[0] = bundle.load(from + T);
        [&]<int... K>(std::integer_sequence<int, K...>) CORVAMEL_AVX512 {
            // The last stage first, so that each takes what the tick before left.
            ((Passes - 1 - K <= T / 2 ? stage<Passes - 1 - K>(T - 2 * (Passes - 1 - K), T == 2 * (Passes - 1 - K), false)
                                     : void()), ...);
        }(std::make_integer_sequence<int, Passes>{});
    }

    // A tick of draining, D = 0 .. 2 Passes - 2 after the last row came:
    // stage j hands on its carry at D = 2 j and is done after it.
    template <int D>
    CORVAMEL_AVX512 inline void drain_tick() {
        [&]<int... K>(std::integer_sequence<int, K...>) CORVAMEL_AVX512 {
            ((2 * (Passes - 1 - K) >= D ? stage<Passes - 1 - K>(rows + 1 + D - 2 * (Passes - 1 - K), false,
                                                                D == 2 * (Passes - 1 - K))
                                        : void()),
             ...);
        }(std::make_integer_sequence<int, Passes>{});
    }

    // A tick with every stage comparing; `incoming` is the row for stage 0,
    // and the row the last stage hands on is one every lane has.
    CORVAMEL_AVX512 inline void steady_tick(int t, const Row& incoming) {
        in[0] = incoming;
        Row out = in[Passes - 1];
        tally[Passes - 1].count_and_place(compare_exchange<Lanes>(carry[Passes - 1], out),
                                          from + t - 2 * (Passes - 1) - 1);
        bundle.store_full(done++, out);
        [&]<int... K>(std::integer_sequence<int, K...>) CORVAMEL_AVX512 {
            (move_on<Passes - 2 - K>(), ...);
        }(std::make_integer_sequence<int, Passes - 1>{});
    }

    // Stage J, not the last, compares and hands the lesser row on.
    template <int J>
    CORVAMEL_AVX512 inline void move_on() {
        Row moved = in[J];
        tally[J].count(compare_exchange<Lanes>(carry[J], moved));
        in[J + 1] = moved;
    }
};

template <int Lanes, int Passes>
CORVAMEL_AVX512 SweepResult sweep(const Bundle<Lanes> bundle, int from, int to) {
    Pipeline<Lanes, Passes> pipe;
    pipe.bundle = bundle;
    pipe.from = from;
    pipe.rows = to - from;
    pipe.done = from;
    for (Tally<Lanes>& tally : pipe.tally) tally = Tally<Lanes>::fresh();
    assert(pipe.rows >= 2 * Passes - 1);
    [&]<int... T>(std::integer_sequence<int, T...>) CORVAMEL_AVX512 {
        (pipe.template fill_tick<T>(), ...);
    }(std::make_integer_sequence<int, 2 * Passes - 1>{});
    // The rows below `to` are rows every lane has; the rows the last stage
    // hands on meanwhile lie lower still.
    int t = 2 * Passes - 1;
    for (; t < pipe.rows; ++t) pipe.steady_tick(t, bundle.load_full(from + t));
    pipe.steady_tick(t, bundle.load(to));
    [&]<int... D>(std::integer_sequence<int, D...>) CORVAMEL_AVX512 {
        (pipe.template drain_tick<D>(), ...);
    }(std::make_integer_sequence<int, 2 * Passes - 1>{});
    assert(pipe.done == to + 1);

    SweepResult result{};
    for (int j = 0; j < Passes; ++j) result.exchanges[j] = sum(pipe.tally[j]);
    place(result, pipe.tally[Passes - 1]);
    return result;
}

// One pass over the compares from..to - 1, for a range too short for a
// pipeline.
template <int Lanes>
CORVAMEL_AVX512 SweepResult single_pass(const Bundle<Lanes> bundle, int from, int to) {
    Tally<Lanes> tally = Tally<Lanes>::fresh();
    auto carry = bundle.load(from);
    for (int r = from; r < to; ++r) {
        auto row = bundle.load(r + 1);
        tally.count_and_place(compare_exchange<Lanes>(carry, row), r);
        bundle.store(r, row);
    }
    bundle.store(to, carry);
    SweepResult result{};
    result.exchanges[0] = sum(tally);
    place(result, tally);
    return result;
}

// The passes of one bundle until one exchanges nothing; the bundle's pass k
// adds its exchanges to passes[k]. Each sweep compares only between the
// rows the last pass before it left unsettled: rows from its last exchange
// on are in place, and rows below its first exchange less one are in order
// and stay so for the next pass; each pass after that may exchange one row
// lower than the one before, so the sweep starts as many rows lower as it
// has passes after its first.
constexpr int sweep_passes = 5;

// The first compare where the rows are out of order in some lane, which is
// where the bundle's first pass makes its first exchange: below it the rows
// are in order, and the pass carries each of them up unchanged. rows() - 1
// when the chains are in order already. With no carry, the compares do not
// wait on one another.
template <int Lanes>
CORVAMEL_AVX512 int first_inversion(const Bundle<Lanes>& bundle) {
    auto lower = bundle.load(0);
    const int last = bundle.rows() - 1;
    for (int r = 0; r < last; ++r) {
        const auto upper = bundle.load(r + 1);
        if (greater<Lanes>(lower, upper) != 0) return r;
        lower = upper;
    }
    return last;
}

// `from`: the first inversion, where the first pass starts.
template <int Lanes>
CORVAMEL_AVX512 void sort_bundle(const Bundle<Lanes>& bundle, int from, PassExchanges& passes) {
    int to = bundle.rows() - 1;
    for (std::size_t made = 0;;) {
        const int long_from = std::max(from - (sweep_passes - 1), 0);
        const bool long_sweep = to - long_from >= 2 * sweep_passes - 1;
        const SweepResult sweep_made = long_sweep ? sweep<Lanes, sweep_passes>(bundle, long_from, to)
                                       : to > from ? single_pass<Lanes>(bundle, from, to)
                                                   : SweepResult{};
        const int count = long_sweep ? sweep_passes : 1;
        for (int j = 0; j < count; ++j) {
            if (passes.size() <= made) passes.resize(made + 1, 0);
            passes[made++] += sweep_made.exchanges[j];
            // A pass that exchanges nothing leaves the chains in order: the
            // passes after it in the sweep exchanged nothing either.
            if (sweep_made.exchanges[j] == 0) return;
        }
        from = std::max(sweep_made.first - 1, 0);
        to = sweep_made.last;
    }
}

// Moves the rows of a bundle between the table and a scratch table where
// they lie one after the other.
template <int Lanes>
CORVAMEL_AVX512 void copy_rows(const Bundle<Lanes>& from, const Bundle<Lanes>& to) {
    for (int r = 0; r < from.rows(); ++r) to.store(r, from.load(r));
}

// Bundles from chain 0 on; the last bundle ends at the last chain and takes
// again some that the bundle before sorted, which exchange nothing. From a
// gap of bundle_scratch_from_gap on, each bundle is sorted in the scratch
// table, where its rows lie one after the other: in the table they lie a
// gap apart, and at such gaps so many fall on the same few lines of the
// cache that they push one another out from one pass to the next. Below
// it, the rows are near enough to sort where they are (measured: the copies
// cost more than they save).
template <int Lanes>
CORVAMEL_AVX512 void phase_in_bundles(const Slots& slots, int gap, PassExchanges& passes, BundleScratch& scratch) {
    static_assert(Lanes == 2 || Lanes == 4 || Lanes == 8);
    assert(gap >= Lanes && (gap < 2 * Lanes || Lanes == 8));
    const int n = slots.size;
    for (int next = 0; next < gap; next += Lanes) {
        const int first = std::min(next, gap - Lanes);
        Bundle<Lanes> table;
        table.high = slots.high + first;
        table.low = slots.low + first;
        table.gap = gap;
        table.full = (n - first - Lanes) / gap + 1;
        const int tail_lanes = std::max(n - first - table.full * gap, 0);
        table.tail = static_cast<__mmask8>((1u << tail_lanes) - 1);
        const int from = first_inversion(table);
        if (from == table.rows() - 1) {
            // In order: one pass that exchanges nothing.
            if (passes.empty()) passes.push_back(0);
            continue;
        }
        if (gap < bundle_scratch_from_gap) {
            sort_bundle(table, from, passes);
            continue;
        }
        Bundle<Lanes> rows = table;
        rows.high = scratch.high();
        rows.low = scratch.low();
        rows.gap = Lanes;
        assert(static_cast<std::size_t>(rows.rows()) * Lanes <= scratch.slots());
        copy_rows(table, rows);
        sort_bundle(rows, from, passes);
        copy_rows(rows, table);
    }
}

}  // namespace

bool bundle_kernel_available() {
    static const bool available = kernel_level() >= KernelLevel::avx512;
    return available;
}

void phase_bundles(const Slots& slots, int gap, PassExchanges& passes, BundleScratch& scratch) {
    assert(phase_fits(slots, gap) && gap >= bundle_min_gap);
    assert(bundle_kernel_available());
    passes.clear();
    if (gap >= 8)
        phase_in_bundles<8>(slots, gap, passes, scratch);
    else if (gap >= 4)
        phase_in_bundles<4>(slots, gap, passes, scratch);
    else
        phase_in_bundles<2>(slots, gap, passes, scratch);
}

#else

bool bundle_kernel_available() { return false; }
void phase_bundles(const Slots& slots, int gap, PassExchanges& passes, BundleScratch&) {
    phase_of_passes(pass_keys, slots, gap, passes);
}

#endif

}  // namespace corvamel::gap_sort_kernels
