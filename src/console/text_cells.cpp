#include "console/text_cells.hpp"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "core/processor_features.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvamel {

namespace {

// Cell after cell: the last few characters of the faster forms.
void put_cells_one_by_one(Cell* cells, std::string_view text, Colours colours) {
    for (const char c : text) *cells++ = Cell{static_cast<std::uint8_t>(c), colours};
}

}  // namespace

void put_cells_plain(Cell* cells, std::string_view text, Colours colours) {
    static_assert(sizeof(Cell) == 3);
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four cells are twelve bytes, three words: each word the colour
        // bytes that fall in it with the characters laid into the gaps.
        // One load and three stores for four cells where a cell at a time
        // takes a load and two stores each.
        const std::uint32_t fg = colours.foreground;
        const std::uint32_t bg = colours.background;
        const std::uint32_t around[3] = {fg << 8 | bg << 16, fg | bg << 8 | fg << 24, bg | fg << 16 | bg << 24};
        auto* out = reinterpret_cast<unsigned char*>(cells);
        for (; at + 4 <= text.size(); at += 4, out += 12) {
            std::uint32_t codes;
            std::memcpy(&codes, text.data() + at, sizeof codes);
            const std::uint32_t first = around[0] | (codes & 0xff) | (codes >> 8 & 0xff) << 24;
            const std::uint32_t second = around[1] | (codes >> 16 & 0xff) << 16;
            const std::uint32_t third = around[2] | (codes >> 24) << 8;
            std::memcpy(out, &first, 4);
            std::memcpy(out + 4, &second, 4);
            std::memcpy(out + 8, &third, 4);
        }
    }
    put_cells_one_by_one(cells + at, text.substr(at), colours);
}

#if defined(__x86_64__)

namespace {

// Byte g of the 48 bytes of sixteen cells is a character where g % 3 is 0
// (character g / 3), the foreground where it is 1 and the background where
// it is 2: each third of them is the characters shuffled into place (-1
// puts a 0) with the colours laid over.
__attribute__((target("ssse3"))) void shuffled(Cell* cells, std::string_view text, Colours colours) {
    static_assert(sizeof(Cell) == 3);
    const __m128i picks[3] = {
        _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5),
        _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1),
        _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1),
    };
    const __m128i foreground = _mm_set1_epi8(static_cast<char>(colours.foreground));
    const __m128i background = _mm_set1_epi8(static_cast<char>(colours.background));
    // The bytes of each third that are foregrounds; the backgrounds are
    // the bytes behind them.
    const __m128i foregrounds[3] = {
        _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0),
        _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1),
        _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0),
    };
    const __m128i backgrounds[3] = {
        _mm_slli_si128(foregrounds[0], 1),
        _mm_or_si128(_mm_slli_si128(foregrounds[1], 1), _mm_srli_si128(foregrounds[0], 15)),
        _mm_or_si128(_mm_slli_si128(foregrounds[2], 1), _mm_srli_si128(foregrounds[1], 15)),
    };
    __m128i colour_bytes[3];
    for (int part = 0; part < 3; ++part)
        colour_bytes[part] = _mm_or_si128(_mm_and_si128(foregrounds[part], foreground),
                                          _mm_and_si128(backgrounds[part], background));
    auto* out = reinterpret_cast<__m128i*>(cells);
    std::size_t at = 0;
    for (; at + 16 <= text.size(); at += 16, out += 3) {
        const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(codes, picks[0]), colour_bytes[0]));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_shuffle_epi8(codes, picks[1]), colour_bytes[1]));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_shuffle_epi8(codes, picks[2]), colour_bytes[2]));
    }
    put_cells_one_by_one(cells + at, text.substr(at), colours);
}

}  // namespace

bool put_cells_shuffled_available() {
    static const bool available = kernel_level() >= KernelLevel::ssse3;
    return available;
}

void put_cells_shuffled(Cell* cells, std::string_view text, Colours colours) {
    assert(put_cells_shuffled_available());
    shuffled(cells, text, colours);
}

#else

bool put_cells_shuffled_available() { return false; }
void put_cells_shuffled(Cell* cells, std::string_view text, Colours colours) { put_cells_plain(cells, text, colours); }

#endif

}  // namespace corvamel
