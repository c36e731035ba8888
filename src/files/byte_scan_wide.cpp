// The quiet blocks of a long line with 256-bit vectors, and the switch
// between the two forms of quiet_blocks.
#include <cassert>

#include "core/processor_features.hpp"
#include "files/byte_scan.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvamel {

#if defined(__x86_64__)

namespace {

// Four blocks, 256 bytes, a round: their least byte, unsigned, set against
// 13; the round that holds a busy block is left to the block-by-block form,
// which finds which one it is.
__attribute__((target("avx2"))) std::size_t four_blocks_at_a_time(const char* p, std::size_t most) {
    const __m256i thirteen = _mm256_set1_epi8(13);
    std::size_t blocks = 0;
    for (; blocks + 4 <= most; blocks += 4) {
        const auto* v = reinterpret_cast<const __m256i*>(p + blocks * line_byte_block);
        const __m256i least = _mm256_min_epu8(
            _mm256_min_epu8(_mm256_min_epu8(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1)),
                            _mm256_min_epu8(_mm256_loadu_si256(v + 2), _mm256_loadu_si256(v + 3))),
            _mm256_min_epu8(_mm256_min_epu8(_mm256_loadu_si256(v + 4), _mm256_loadu_si256(v + 5)),
                            _mm256_min_epu8(_mm256_loadu_si256(v + 6), _mm256_loadu_si256(v + 7))));
        // Equal to its minimum with 13 where a byte is 13 or less.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(least, thirteen), least)) != 0) break;
    }
    return blocks + quiet_blocks_plain(p + blocks * line_byte_block, most - blocks);
}

}  // namespace

bool quiet_blocks_wide_available() {
    static const bool available = kernel_level() >= KernelLevel::avx2;
    return available;
}

std::size_t quiet_blocks_wide(const char* p, std::size_t most) {
    assert(quiet_blocks_wide_available());
    return four_blocks_at_a_time(p, most);
}

#else

bool quiet_blocks_wide_available() { return false; }
std::size_t quiet_blocks_wide(const char* p, std::size_t most) { return quiet_blocks_plain(p, most); }

#endif

std::size_t quiet_blocks(const char* p, std::size_t most) {
    return quiet_blocks_wide_available() ? quiet_blocks_wide(p, most) : quiet_blocks_plain(p, most);
}

}  // namespace corvamel
