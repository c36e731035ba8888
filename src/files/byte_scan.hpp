// Finding the bytes that end or shape a line (0, 10 and 13), 64 bytes at a
// time: the record readers spend their time here. A block's mask has bit i
// set when byte i of the block is one of them; a reader keeps the mask of
// the block it is in, so that finding the end of each further line in it
// costs a few bit operations and no new look at the bytes.
//
// Each scan comes twice. Its reference (*_reference) looks at one byte at a
// time and is what the scan means; the fast form, with the same name
// without the suffix, does it with 128-bit vectors (SSE2, which every
// x86-64 processor has) and is the one the readers call. The one switch
// between them is the `#if defined(__SSE2__)` below: without SSE2 the fast
// form is the reference. The tests hold the two to each other on random
// blocks.
//
// Every scan reads the 64 bytes at p, all of which must be readable;
// plain_line_block also reads p[-1]. None needs p aligned.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvamel {

constexpr int line_byte_block = 64;

// The carriage returns, line feeds and bytes 0 of the 64 bytes at p, each
// as its own mask.
struct LineByteMasks {
    std::uint64_t carriage_returns = 0;
    std::uint64_t line_feeds = 0;
    std::uint64_t zeros = 0;
};

// The number of bits set. The x86-64 baseline has no popcnt instruction,
// and the compiler's fallback is a call into its run-time library.
inline unsigned bit_count(std::uint64_t bits) {
#if defined(__POPCNT__)
    return static_cast<unsigned>(__builtin_popcountll(bits));
#else
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((bits * 0x0101010101010101u) >> 56);
#endif
}

// ---- the references, one byte at a time -------------------------------------

// The mask of the 64 bytes at p.
inline std::uint64_t line_byte_mask_reference(const char* p) {
    std::uint64_t mask = 0;
    for (int i = 0; i < line_byte_block; ++i) {
        const char c = p[i];
        mask |= static_cast<std::uint64_t>(c == 13 || c == 10 || c == 0) << i;
    }
    return mask;
}

inline LineByteMasks line_byte_masks_reference(const char* p) {
    LineByteMasks masks;
    for (int i = 0; i < line_byte_block; ++i) {
        masks.carriage_returns |= static_cast<std::uint64_t>(p[i] == 13) << i;
        masks.line_feeds |= static_cast<std::uint64_t>(p[i] == 10) << i;
        masks.zeros |= static_cast<std::uint64_t>(p[i] == 0) << i;
    }
    return masks;
}

// For a block whose byte in front (p[-1]) is data too, and plain: whether
// every line feed in it stands directly behind a carriage return and every
// carriage return but the last byte's has its line feed behind it, with no
// byte 0; and the block's carriage returns.
inline bool plain_line_block_reference(const char* p, std::uint64_t& returns) {
    const LineByteMasks masks = line_byte_masks_reference(p);
    returns = masks.carriage_returns;
    const std::uint64_t carried = p[-1] == 13 ? 1 : 0;
    return masks.zeros == 0 && masks.line_feeds == ((masks.carriage_returns << 1) | carried);
}

// ---- the fast forms ---------------------------------------------------------

#if defined(__SSE2__)

inline std::uint64_t line_byte_mask(const char* p) {
    const __m128i cr = _mm_set1_epi8(13), lf = _mm_set1_epi8(10), nul = _mm_setzero_si128();
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, nul));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0xFFFFu) << (16 * i);
    }
    return mask;
}

inline LineByteMasks line_byte_masks(const char* p) {
    LineByteMasks masks;
    const __m128i cr = _mm_set1_epi8(13), lf = _mm_set1_epi8(10), nul = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        auto bits = [&](__m128i hits) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0xFFFFu) << (16 * i);
        };
        masks.carriage_returns |= bits(_mm_cmpeq_epi8(v, cr));
        masks.line_feeds |= bits(_mm_cmpeq_epi8(v, lf));
        masks.zeros |= bits(_mm_cmpeq_epi8(v, nul));
    }
    return masks;
}

// Each line feed is set against the byte in front of it through a second
// load one byte back.
inline bool plain_line_block(const char* p, std::uint64_t& returns) {
    const __m128i cr = _mm_set1_epi8(13), lf = _mm_set1_epi8(10), nul = _mm_setzero_si128();
    __m128i wrong = _mm_setzero_si128();
    std::uint64_t found = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i - 1));
        const auto returns_here = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        found |= static_cast<std::uint64_t>(returns_here) << (16 * i);
        wrong = _mm_or_si128(wrong, _mm_xor_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(before, cr)));
        wrong = _mm_or_si128(wrong, _mm_cmpeq_epi8(v, nul));
    }
    returns = found;
    return _mm_movemask_epi8(wrong) == 0;
}

#else

inline std::uint64_t line_byte_mask(const char* p) { return line_byte_mask_reference(p); }
inline LineByteMasks line_byte_masks(const char* p) { return line_byte_masks_reference(p); }
inline bool plain_line_block(const char* p, std::uint64_t& returns) { return plain_line_block_reference(p, returns); }

#endif

}  // namespace corvamel
