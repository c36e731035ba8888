// The gap sort's pass with 256-bit vectors: four compare-exchanges at once.
// Built for any x86-64 processor and used only where the processor has
// AVX2; elsewhere the plain kernel runs.
//
// Four neighbouring compare-exchanges (p .. p+3 against p+g .. p+g+3) touch
// eight different slots when the gap is at least 4, and each reads the lower
// slot only after the compare-exchange a gap below it wrote it, so doing the
// four together gives the plain loop's result. Below gap 4 the four are
// checked together and done one by one only where one of them exchanges.
#include "maintenance/gap_sort_kernels.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvamel::gap_sort_kernels {

#if defined(__x86_64__)

namespace {

#define CORVAMEL_AVX2 __attribute__((target("avx2")))

CORVAMEL_AVX2 inline __m256i load(const std::int64_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

CORVAMEL_AVX2 inline void store(std::int64_t* at, __m256i value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

// All ones in each lane where key a is greater than key b.
CORVAMEL_AVX2 inline __m256i greater(__m256i ah, __m256i al, __m256i bh, __m256i bl) {
    return _mm256_or_si256(_mm256_cmpgt_epi64(ah, bh),
                           _mm256_and_si256(_mm256_cmpeq_epi64(ah, bh), _mm256_cmpgt_epi64(al, bl)));
}

CORVAMEL_AVX2 inline int lanes(__m256i mask) { return _mm256_movemask_pd(_mm256_castsi256_pd(mask)); }

// Gaps of 8 and more: each block reads what the block a gap below wrote,
// long enough ago to have left the store buffer.
CORVAMEL_AVX2 std::int32_t pass_wide(const Slots& slots, int count, int gap) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    std::int32_t exchanges = 0;
    int p = 0;
    for (; p + 4 <= count; p += 4) {
        const __m256i ah = load(high + p), al = load(low + p);
        const __m256i bh = load(high + p + gap), bl = load(low + p + gap);
        const __m256i swap = greater(ah, al, bh, bl);
        const int mask = lanes(swap);
        if (mask == 0) continue;
        store(high + p, _mm256_blendv_epi8(ah, bh, swap));
        store(low + p, _mm256_blendv_epi8(al, bl, swap));
        store(high + p + gap, _mm256_blendv_epi8(bh, ah, swap));
        store(low + p + gap, _mm256_blendv_epi8(bl, al, swap));
        exchanges += __builtin_popcount(static_cast<unsigned>(mask));
    }
    const Slots rest{high + p, low + p, nullptr, nullptr};
    return exchanges + pass_keys(rest, count - p, gap);
}

// The four lower slots of block p, from the upper slots that the blocks p-8
// (x) and p-4 (y) left: slots p-8+gap .. p-1+gap, starting at slot p.
template <int Gap>
CORVAMEL_AVX2 inline __m256i lower_from(__m256i x, __m256i y) {
    static_assert(Gap >= 4 && Gap < 8);
    if constexpr (Gap == 4) {
        return y;
    } else if constexpr (Gap == 6) {
        return _mm256_permute2x128_si256(x, y, 0x21);
    } else if constexpr (Gap == 7) {
        return _mm256_alignr_epi8(_mm256_permute2x128_si256(x, y, 0x21), x, 8);
    } else {
        return _mm256_alignr_epi8(y, _mm256_permute2x128_si256(x, y, 0x21), 8);
    }
}

// Gaps 4 to 7: the lower slots of a block were written as upper slots by
// the one or two blocks just before, too recently to be read back from
// memory at full speed, so they are carried in registers.
template <int Gap>
CORVAMEL_AVX2 std::int32_t pass_near(const Slots& slots, int count) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    std::int32_t exchanges = 0;
    __m256i xh = _mm256_setzero_si256(), xl = xh, yh = xh, yl = xh;
    int p = 0;
    for (; p + 4 <= count; p += 4) {
        __m256i ah, al;
        if (p >= 8) {
            ah = lower_from<Gap>(xh, yh);
            al = lower_from<Gap>(xl, yl);
        } else {
            ah = load(high + p);
            al = load(low + p);
        }
        const __m256i bh = load(high + p + Gap), bl = load(low + p + Gap);
        const __m256i swap = greater(ah, al, bh, bl);
        const __m256i nbh = _mm256_blendv_epi8(bh, ah, swap);
        const __m256i nbl = _mm256_blendv_epi8(bl, al, swap);
        store(high + p, _mm256_blendv_epi8(ah, bh, swap));
        store(low + p, _mm256_blendv_epi8(al, bl, swap));
        store(high + p + Gap, nbh);
        store(low + p + Gap, nbl);
        exchanges += __builtin_popcount(static_cast<unsigned>(lanes(swap)));
        xh = yh;
        xl = yl;
        yh = nbh;
        yl = nbl;
    }
    const Slots rest{high + p, low + p, nullptr, nullptr};
    return exchanges + pass_keys(rest, count - p, Gap);
}

// Gaps 1 to 3: four compare-exchanges overlap, so a block is only checked
// together; where none of its four would exchange it is left as it is,
// otherwise it is done one by one.
CORVAMEL_AVX2 std::int32_t pass_narrow(const Slots& slots, int count, int gap) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    std::int32_t exchanges = 0;
    int p = 0;
    for (; p + 4 <= count; p += 4) {
        const __m256i ah = load(high + p), al = load(low + p);
        const __m256i bh = load(high + p + gap), bl = load(low + p + gap);
        if (lanes(greater(ah, al, bh, bl)) == 0) continue;
        const Slots block{high + p, low + p, nullptr, nullptr};
        exchanges += pass_keys(block, 4, gap);
    }
    const Slots rest{high + p, low + p, nullptr, nullptr};
    return exchanges + pass_keys(rest, count - p, gap);
}

}  // namespace

bool vector_kernel_available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

std::int32_t pass_keys_vector(const Slots& slots, int count, int gap) {
    switch (gap) {
    case 1:
    case 2:
    case 3: return pass_narrow(slots, count, gap);
    case 4: return pass_near<4>(slots, count);
    case 5: return pass_near<5>(slots, count);
    case 6: return pass_near<6>(slots, count);
    case 7: return pass_near<7>(slots, count);
    default: return pass_wide(slots, count, gap);
    }
}

#else

bool vector_kernel_available() { return false; }
std::int32_t pass_keys_vector(const Slots& slots, int count, int gap) { return pass_keys(slots, count, gap); }

#endif

}  // namespace corvamel::gap_sort_kernels
