// The keys of the gap sort's tables as 256-bit vectors, four slots' halves
// at a time: what the kernels built for AVX2 share. Each function carries
// the target itself, so this is included by files built for any x86-64
// processor, and called only where the processor has AVX2.
#pragma once

#if defined(__x86_64__)

#include <cstdint>
#include <immintrin.h>

#define CORVAMEL_AVX2 __attribute__((target("avx2")))

namespace corvamel::gap_sort_kernels::avx2 {

CORVAMEL_AVX2 inline __m256i load(const std::int64_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

CORVAMEL_AVX2 inline void store(std::int64_t* at, __m256i value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

// All ones in each lane where key a (high half ah, low half al) is greater
// than key b.
CORVAMEL_AVX2 inline __m256i greater(__m256i ah, __m256i al, __m256i bh, __m256i bl) {
    return _mm256_or_si256(_mm256_cmpgt_epi64(ah, bh),
                           _mm256_and_si256(_mm256_cmpeq_epi64(ah, bh), _mm256_cmpgt_epi64(al, bl)));
}

// One bit a lane, set where the lane of the mask is all ones.
CORVAMEL_AVX2 inline int lanes(__m256i mask) { return _mm256_movemask_pd(_mm256_castsi256_pd(mask)); }

}  // namespace corvamel::gap_sort_kernels::avx2

#endif
