/*
 * Checks the code page 437 tables in both directions, from a code to the UTF-8 of its glyph and
 * from a Unicode character back to a code. A fixed list pins chosen glyphs, and loops over the
 * codes then check the round trip and the form of the UTF-8. The round trip goes through
 * glyph_character, which decodes the glyph's text before it is looked up again.
 */
#include "console/cp437.hpp"

#include <gtest/gtest.h>

#include "support/utf8.hpp"

namespace corvamel {
namespace {

// The character a code's glyph is, read back from its UTF-8.
char32_t glyph_character(std::uint8_t code) {
    const std::string_view utf8 = cp437_utf8(code);
    char32_t value = 0;
    // The decoder must use up the whole text, so a glyph with stray bytes behind its character is
    // not accepted.
    if (testing::utf8_character(utf8, value) == utf8.size()) return value;
    // A longer text that fails to decode becomes U+FFFD, which has no code, so the round trip
    // fails on it.
    return utf8.size() == 1 ? static_cast<char32_t>(static_cast<unsigned char>(utf8[0])) : U'\uFFFD';
}

TEST(Cp437, Glyphs) {
    const struct {
        std::uint8_t code;
        char32_t unicode;
        std::string_view utf8;
    } cases[] = {
        {0x00, U' ', " "},                 // code 0 shows as a blank
        {0x01, 0x263A, "\u263A"},          // smiling face
        {0x0D, 0x266A, "\u266A"},          // eighth note
        {0x1B, 0x2190, "\u2190"},          // left arrow, the key line's carriage return
        {0x20, U' ', " "},
        {'A', U'A', "A"},
        {'~', U'~', "~"},
        {0x7F, 0x2302, "\u2302"},          // house
        {0x80, 0x00C7, "\u00C7"},          // C cedilla
        {0x81, 0x00FC, "\u00FC"},
        {0x9A, 0x00DC, "\u00DC"},
        {0xDB, 0x2588, "\u2588"},          // full block
        {0xFE, 0x25A0, "\u25A0"},          // black square
        {0xFF, 0x00A0, "\u00A0"},          // no-break space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(glyph_character(c.code), c.unicode) << int(c.code);
        EXPECT_EQ(cp437_utf8(c.code), c.utf8) << int(c.code);
    }
}

TEST(Cp437, EveryCodeButZeroComesBackFromItsGlyph) {
    for (int code = 1; code < 256; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        EXPECT_EQ(cp437_from_unicode(glyph_character(c)), c) << code;
    }
    // Codes 0 and 0x20 share the blank as their glyph, and the way back picks 0x20.
    EXPECT_EQ(cp437_from_unicode(glyph_character(0)), std::uint8_t{0x20});
}

// This holds for control characters too, so two characters can lead to one code: U+001B and the
// left arrow U+2190 both give 0x1B.
TEST(Cp437, AsciiIsItsOwnCode) {
    for (char32_t c = 0; c < 0x80; ++c) EXPECT_EQ(cp437_from_unicode(c), static_cast<std::uint8_t>(c));
}

TEST(Cp437, CharactersWithoutAGlyphHaveNoCode) {
    // U+0080 is a character here, not code 0x80, whose glyph is U+00C7. 0x110000 lies one past the
    // last Unicode code point.
    for (const char32_t c : {char32_t{0x80}, char32_t{0xC0}, char32_t{0x20AC}, char32_t{0x263C + 100},
                             char32_t{0xFFFD}, char32_t{0x1F600}, char32_t{0x110000}})
        EXPECT_EQ(cp437_from_unicode(c), std::nullopt) << std::hex << std::uint32_t(c);
}

TEST(Cp437, EveryGlyphIsOneUtf8Character) {
    for (int code = 0; code < 256; ++code) {
        const auto text = cp437_utf8(static_cast<std::uint8_t>(code));
        char32_t value = 0;
        if (text.size() == 1)
            EXPECT_LT(static_cast<unsigned char>(text[0]), 0x80) << code;
        else
            EXPECT_EQ(testing::utf8_character(text, value), text.size()) << code;
    }
}

}  // namespace
}  // namespace corvamel
