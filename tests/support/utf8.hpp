// Decoding one UTF-8 character, for test helpers that read texts written
// as a person would type or see them.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvamel::testing {

// The UTF-8 character of two to four bytes at the start of `text`: its
// length, with `value` set; 0 when the bytes are not one (an ASCII byte, a
// stray continuation byte, an overlong form, a character cut short).
inline std::size_t utf8_character(std::string_view text, char32_t& value) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t length = 0;
    char32_t first = 0;
    char32_t smallest = 0;
    if (byte(0) >= 0xC2 && byte(0) <= 0xDF) {
        length = 2, first = byte(0) & 0x1F, smallest = 0x80;
    } else if (byte(0) >= 0xE0 && byte(0) <= 0xEF) {
        length = 3, first = byte(0) & 0x0F, smallest = 0x800;
    } else if (byte(0) >= 0xF0 && byte(0) <= 0xF4) {
        length = 4, first = byte(0) & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    char32_t decoded = first;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        decoded = (decoded << 6) | (byte(i) & 0x3F);
    }
    if (decoded < smallest || decoded > 0x10FFFF) return 0;
    value = decoded;
    return length;
}

}  // namespace corvamel::testing
