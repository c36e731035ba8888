// Code page 437: the glyph of every character code as UTF-8, and the way
// back from a typed Unicode character. Code 0 shows as a blank; 1-31 and
// 127 are the PC symbols (smiley ... down triangle, house).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvamel {

std::string_view cp437_utf8(std::uint8_t code);
// The code whose glyph is this character, if any (ASCII maps to itself).
std::optional<std::uint8_t> cp437_from_unicode(char32_t character);
// The code that shows this character best: its own glyph, else a look-alike
// (a Latin letter without its accent, a straight quote for a curly one, a
// hyphen for a dash, a blank for another kind of blank), else '?'.
std::uint8_t cp437_nearest(char32_t character);

// A text of the program as the rest of the system spells it (command lines,
// file names): ASCII as it is, control codes included; codes 128-255 as the
// UTF-8 of their glyphs.
std::string cp437_text_to_utf8(std::string_view text);

}  // namespace corvamel
