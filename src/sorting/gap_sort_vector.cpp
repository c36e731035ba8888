// The gap sort's fast pass with 256-bit vectors: four compare-exchanges at
// once. Built for any x86-64 processor and used only where the processor
// has AVX2; elsewhere kernel_for picks the kernel without vectors.
//
// Neighbouring compare-exchanges (p, p+1, ... against p+g, p+g+1, ...) touch
// different slots as long as there are no more of them than the gap, and
// each reads its lower slot only after the compare-exchange a gap below it
// wrote it, so doing them together gives the plain loop's result. How they
// are grouped depends on the gap: see each kernel.
#include "sorting/gap_sort_kernels.hpp"

#include <cassert>

#include "core/processor_features.hpp"
#include "sorting/avx2_keys.hpp"

namespace corvamel::gap_sort_kernels {

#if defined(__x86_64__)

namespace {

using avx2::greater;
using avx2::lanes;
using avx2::load;
using avx2::store;

// For a kernel that hands the end of a pass to another: the keys from
// slot p on, as far as the rest of a pass of `count` compare-exchanges at
// `gap` reaches (all the other kernel may touch). It takes the arrays as
// the kernel read them from its Slots on entry: the pass's stores might,
// for all the compiler knows, have changed the Slots, and reading them
// again costs the kernels their form with the two arrays in registers.
inline Slots rest_of_pass(std::int64_t* high, std::int64_t* low, int p, int count, int gap) {
    return {high + p, low + p, nullptr, nullptr, count - p + gap};
}

// Counts the exchanges of the block at p, given as a mask of its lanes;
// without a branch, since the mask cannot be predicted.
inline void note(Pass& pass, int mask, int p) {
    const auto bits = static_cast<unsigned>(mask);
    pass.exchanges += __builtin_popcount(bits);
    const int last = p + 31 - __builtin_clz(bits | 1u);
    pass.last = bits != 0 ? last : pass.last;
}

// Adds the pass over the slots from p on.
inline void add(Pass& pass, const Pass& part, int p) {
    pass.exchanges += part.exchanges;
    if (part.last >= 0) pass.last = p + part.last;
}

// Gaps of 16 and more, in blocks of Vectors x 4 compare-exchanges with one
// branch for the block (fewer branches, fewer mispredicted): a block with
// no exchange writes nothing. Needs gap >= 4 x Vectors.
template <int Vectors>
CORVAMEL_AVX2 Pass pass_wide(const Slots& slots, int count, int gap) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    Pass pass;
    int p = 0;
    constexpr int width = 4 * Vectors;
    for (; p + width <= count; p += width) {
        __m256i ah[Vectors], al[Vectors], bh[Vectors], bl[Vectors], swap[Vectors];
        int mask = 0;
        for (int v = 0; v < Vectors; ++v) {
            ah[v] = load(high + p + 4 * v);
            al[v] = load(low + p + 4 * v);
            bh[v] = load(high + p + 4 * v + gap);
            bl[v] = load(low + p + 4 * v + gap);
            swap[v] = greater(ah[v], al[v], bh[v], bl[v]);
            mask |= lanes(swap[v]) << (4 * v);
        }
        if (mask == 0) continue;
        for (int v = 0; v < Vectors; ++v) {
            store(high + p + 4 * v, _mm256_blendv_epi8(ah[v], bh[v], swap[v]));
            store(low + p + 4 * v, _mm256_blendv_epi8(al[v], bl[v], swap[v]));
            store(high + p + 4 * v + gap, _mm256_blendv_epi8(bh[v], ah[v], swap[v]));
            store(low + p + 4 * v + gap, _mm256_blendv_epi8(bl[v], al[v], swap[v]));
        }
        note(pass, mask, p);
    }
    const Slots rest = rest_of_pass(high, low, p, count, gap);
    add(pass, Vectors > 1 ? pass_wide<1>(rest, count - p, gap) : pass_keys(rest, count - p, gap), p);
    return pass;
}

// Gaps 2 to 15: one step makes the gap's compare-exchanges p .. p+gap-1,
// which touch different slots, with as many vectors as they need (lanes
// past the gap take no part). The upper slots a step leaves are the lower
// slots of the next step, so they stay in registers and are stored only
// then, finished; no slot is read back soon after it was written.
template <int Gap>
CORVAMEL_AVX2 Pass pass_step(const Slots& slots, int count) {
    static_assert(Gap >= 2 && Gap < 16);
    constexpr int vectors = (Gap + 3) / 4;
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    // Too few for one step, and the first vectors would reach past the end
    // of a table that holds only count + gap slots.
    if (count < 4 * vectors) return pass_keys(rest_of_pass(high, low, 0, count, Gap), count, Gap);
    Pass pass;
    // Lanes below the gap in the last vector.
    const __m256i taking = _mm256_cmpgt_epi64(_mm256_set1_epi64x(Gap - 4 * (vectors - 1)),
                                              _mm256_setr_epi64x(0, 1, 2, 3));
    __m256i ah[vectors], al[vectors];
    for (int v = 0; v < vectors; ++v) {
        ah[v] = load(high + 4 * v);
        al[v] = load(low + 4 * v);
    }
    int p = 0;
    for (; p + 4 * vectors <= count; p += Gap) {
        int mask = 0;
        for (int v = 0; v < vectors; ++v) {
            const __m256i bh = load(high + p + Gap + 4 * v), bl = load(low + p + Gap + 4 * v);
            __m256i swap = greater(ah[v], al[v], bh, bl);
            if (v == vectors - 1) swap = _mm256_and_si256(swap, taking);
            mask |= lanes(swap) << (4 * v);
            store(high + p + 4 * v, _mm256_blendv_epi8(ah[v], bh, swap));
            store(low + p + 4 * v, _mm256_blendv_epi8(al[v], bl, swap));
            ah[v] = _mm256_blendv_epi8(bh, ah[v], swap);
            al[v] = _mm256_blendv_epi8(bl, al[v], swap);
        }
        note(pass, mask, p);
    }
    // The upper slots of the last step; past the gap they are as they were.
    for (int v = 0; v < vectors; ++v) {
        store(high + p + 4 * v, ah[v]);
        store(low + p + 4 * v, al[v]);
    }
    add(pass, pass_keys(rest_of_pass(high, low, p, count, Gap), count - p, Gap), p);
    return pass;
}

// Gap 1. The upper slot a compare-exchange leaves is the greater of the
// two, so the slot carried into compare-exchange p is the greatest of the
// slots 0 .. p as the pass found them, and p exchanges exactly when that
// carry is greater than slot p+1, which the pass has not touched yet. A
// block of four therefore needs only the carry and the next four slots:
// where they are already in order nothing is written but the carry; where
// not, the running maximum gives the four carries at once.
struct Keys {
    __m256i high, low;
};

CORVAMEL_AVX2 inline Keys load_keys(const Slots& slots, int p) {
    return {load(slots.high + p), load(slots.low + p)};
}

CORVAMEL_AVX2 inline __m256i greater(const Keys& a, const Keys& b) {
    return greater(a.high, a.low, b.high, b.low);
}

CORVAMEL_AVX2 inline Keys select(const Keys& a, const Keys& b, __m256i take_b) {
    return {_mm256_blendv_epi8(a.high, b.high, take_b), _mm256_blendv_epi8(a.low, b.low, take_b)};
}

CORVAMEL_AVX2 inline Keys maximum(const Keys& a, const Keys& b) { return select(a, b, greater(b, a)); }

template <int Lanes>
CORVAMEL_AVX2 inline Keys permute(const Keys& a) {
    return {_mm256_permute4x64_epi64(a.high, Lanes), _mm256_permute4x64_epi64(a.low, Lanes)};
}

// Lane 0 of `first`, lanes 1-3 of `rest`.
CORVAMEL_AVX2 inline Keys first_lane(const Keys& first, const Keys& rest) {
    return {_mm256_blend_epi32(rest.high, first.high, 0x03), _mm256_blend_epi32(rest.low, first.low, 0x03)};
}

CORVAMEL_AVX2 inline void store_first_lane(const Slots& slots, int p, const Keys& keys) {
    slots.high[p] = _mm_cvtsi128_si64(_mm256_castsi256_si128(keys.high));
    slots.low[p] = _mm_cvtsi128_si64(_mm256_castsi256_si128(keys.low));
}

constexpr int lanes_0012 = 0x90;
constexpr int lanes_0101 = 0x44;
constexpr int lanes_3333 = 0xFF;

CORVAMEL_AVX2 Pass pass_one(const Slots& slots, int count) {
    Pass pass;
    Keys carry{_mm256_set1_epi64x(slots.high[0]), _mm256_set1_epi64x(slots.low[0])};
    int p = 0;
    for (; p + 4 <= count; p += 4) {
        const Keys next = load_keys(slots, p + 1);
        const Keys unchanged = first_lane(carry, permute<lanes_0012>(next));
        if (lanes(greater(unchanged, next)) == 0) {
            store_first_lane(slots, p, carry);
            carry = permute<lanes_3333>(next);
            continue;
        }
        Keys running = maximum(next, permute<lanes_0012>(next));
        running = maximum(running, permute<lanes_0101>(running));
        const Keys carries = maximum(carry, first_lane(carry, permute<lanes_0012>(running)));
        const __m256i swap = greater(carries, next);
        const Keys lower = select(carries, next, swap);
        store(slots.high + p, lower.high);
        store(slots.low + p, lower.low);
        note(pass, lanes(swap), p);
        carry = maximum(carry, permute<lanes_3333>(running));
    }
    store_first_lane(slots, p, carry);
    add(pass, pass_keys(rest_of_pass(slots.high, slots.low, p, count, 1), count - p, 1), p);
    return pass;
}

}  // namespace

bool vector_kernel_available() {
    static const bool available = kernel_level() >= KernelLevel::avx2;
    return available;
}

Pass pass_keys_vector(const Slots& slots, int count, int gap) {
    assert(pass_fits(slots, count, gap));
    assert(vector_kernel_available());
    switch (gap) {
    case 1: return pass_one(slots, count);
    case 2: return pass_step<2>(slots, count);
    case 3: return pass_step<3>(slots, count);
    case 4: return pass_step<4>(slots, count);
    case 5: return pass_step<5>(slots, count);
    case 6: return pass_step<6>(slots, count);
    case 7: return pass_step<7>(slots, count);
    case 8: return pass_step<8>(slots, count);
    case 9: return pass_step<9>(slots, count);
    case 10: return pass_step<10>(slots, count);
    case 11: return pass_step<11>(slots, count);
    case 12: return pass_step<12>(slots, count);
    case 13: return pass_step<13>(slots, count);
    case 14: return pass_step<14>(slots, count);
    case 15: return pass_step<15>(slots, count);
    default: {
        // Blocks of 16 take fewer branches than blocks of 8; below a gap of
        // 256 they come back to what they stored too soon (measured).
        return gap >= 256 ? pass_wide<4>(slots, count, gap) : pass_wide<2>(slots, count, gap);
    }
    }
}

#else

bool vector_kernel_available() { return false; }
Pass pass_keys_vector(const Slots& slots, int count, int gap) { return pass_keys(slots, count, gap); }

#endif

}  // namespace corvamel::gap_sort_kernels
