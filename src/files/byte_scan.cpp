#include "files/byte_scan.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvamel {

namespace {

inline bool is_line_byte(char c) { return c == 13 || c == 10 || c == 0; }

#if !defined(__SSE2__)
// Eight bytes at a time: a word's high bit per byte marks a zero byte of x.
// Only the lowest marked byte is certain, which is the one we want.
inline std::uint64_t zero_bytes(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    return (x - ones) & ~x & highs;
}
#endif

}  // namespace

const char* find_line_byte(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(13), lf = _mm_set1_epi8(10), nul = _mm_setzero_si128();
    // Four blocks per round while there is room: one test of the joined mask.
    while (end - p >= 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        auto hits = [&](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                _mm_cmpeq_epi8(v, nul));
        };
        const __m128i ha = hits(a), hb = hits(b), hc = hits(c), hd = hits(d);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ha, hb), _mm_or_si128(hc, hd))) != 0) {
            const std::uint64_t bits = static_cast<std::uint64_t>(_mm_movemask_epi8(ha) & 0xFFFF) |
                                       (static_cast<std::uint64_t>(_mm_movemask_epi8(hb) & 0xFFFF) << 16) |
                                       (static_cast<std::uint64_t>(_mm_movemask_epi8(hc) & 0xFFFF) << 32) |
                                       (static_cast<std::uint64_t>(_mm_movemask_epi8(hd) & 0xFFFF) << 48);
            return p + __builtin_ctzll(bits);
        }
        p += 64;
    }
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i h =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, nul));
        if (const int bits = _mm_movemask_epi8(h)) return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#else
    constexpr std::uint64_t ones = 0x0101010101010101u;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t marks = zero_bytes(word) | zero_bytes(word ^ (ones * 13)) | zero_bytes(word ^ (ones * 10));
        if (marks != 0) {
            // Little-endian: the lowest mark is the first byte; on big-endian look byte by byte.
            if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) return p + (__builtin_ctzll(marks) >> 3);
            break;
        }
        p += 8;
    }
#endif
    while (p < end && !is_line_byte(*p)) ++p;
    return p;
}

}  // namespace corvamel
