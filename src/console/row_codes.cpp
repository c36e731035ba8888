/*
 * Reduces a row of cells to its character bytes, the length up to the last mark, and whether that
 * stretch is plain ASCII. row_codes asks once per call whether the SSSE3 route may run and
 * otherwise takes the cell loop. Outside x86-64 the vector code is not compiled, and the shuffled
 * entry point falls back to the loop.
 */
#include "console/row_codes.hpp"

#include <bit>
#include <cassert>
#include <cstdint>

#include "core/processor_features.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvamel {

RowCodes row_codes_plain(const Cell* cells, char* codes) {
    // A code 0 before the last mark stays inside the length and makes the row unprintable; an
    // empty row gives length 0 and printable true.
    int last = screen_columns;
    while (last > 0 && (cells[last - 1].ch == ' ' || cells[last - 1].ch == 0)) --last;
    unsigned outside = 0;  // not 0 when a code is outside 32-126
    for (int column = 0; column < last; ++column) {
        const std::uint8_t ch = cells[column].ch;
        codes[column] = static_cast<char>(ch);
        // The unsigned subtraction wraps, so one comparison tests both ends: 31 becomes a huge
        // number, 126 gives 94 and passes, 127 gives 95.
        outside |= static_cast<unsigned>(ch - 32) > 94u;
    }
    return {last, outside == 0};
}

#if defined(__x86_64__)

namespace {

#define CORVAMEL_SSSE3 __attribute__((target("ssse3")))

// 16 cells (48 bytes) at a time: the character of each cell is every third
// byte, picked out of three loads by three shuffles.
CORVAMEL_SSSE3 RowCodes shuffled(const Cell* cells, char* codes) {
    static_assert(sizeof(Cell) == 3 && screen_columns % 16 == 0);
    const auto* bytes = reinterpret_cast<const __m128i*>(cells);
    // Index -1 yields a zero byte, so the three results can be ORed. Cell 6 starts at byte 18,
    // which is byte 2 of the second load.
    const __m128i first = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i third = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    std::uint32_t kept[screen_columns / 16];     // per 16 columns: the codes that are not blank or 0
    std::uint32_t outside[screen_columns / 16];  // and the codes outside 32-126
    for (int group = 0; group < screen_columns / 16; ++group) {
        const __m128i codes16 = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(bytes + 3 * group), first),
                         _mm_shuffle_epi8(_mm_loadu_si128(bytes + 3 * group + 1), second)),
            _mm_shuffle_epi8(_mm_loadu_si128(bytes + 3 * group + 2), third));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + 16 * group), codes16);
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(codes16, _mm_set1_epi8(' ')),
                                           _mm_cmpeq_epi8(codes16, _mm_setzero_si128()));
        kept[group] = ~static_cast<std::uint32_t>(_mm_movemask_epi8(blank)) & 0xFFFFu;
        // Signed bytes: codes 128-255 are below 32.
        const __m128i strange = _mm_or_si128(_mm_cmplt_epi8(codes16, _mm_set1_epi8(32)),
                                             _mm_cmpgt_epi8(codes16, _mm_set1_epi8(126)));
        outside[group] = static_cast<std::uint32_t>(_mm_movemask_epi8(strange));
    }
    int last = 0;
    for (int group = screen_columns / 16 - 1; group >= 0; --group) {
        if (kept[group] == 0) continue;
        // With group 1 and kept 0b101, countl_zero is 29, so last is 16 + 32 - 29 = 19.
        last = 16 * group + 32 - std::countl_zero(kept[group]);
        break;
    }
    std::uint32_t strange = 0;
    for (int group = 0; 16 * group < last; ++group) {
        const int in_row = last - 16 * group;
        // Trailing zeros were flagged as outside too, so bits past the length must be dropped:
        // last 19 leaves 3 columns in group 1, mask 0b111.
        strange |= in_row >= 16 ? outside[group] : outside[group] & ((1u << in_row) - 1);
    }
    return {last, strange == 0};
}

}  // namespace

bool row_codes_shuffled_available() {
    static const bool available = kernel_level() >= KernelLevel::ssse3;
    return available;
}

RowCodes row_codes_shuffled(const Cell* cells, char* codes) {
    assert(row_codes_shuffled_available());
    return shuffled(cells, codes);
}

#else

bool row_codes_shuffled_available() { return false; }
RowCodes row_codes_shuffled(const Cell* cells, char* codes) { return row_codes_plain(cells, codes); }

#endif

RowCodes row_codes(const Cell* cells, char* codes) {
    return row_codes_shuffled_available() ? row_codes_shuffled(cells, codes) : row_codes_plain(cells, codes);
}


}  // namespace corvamel
