// Code page 437, the PC character set: the glyph that each character code
// shows on the screen, as a Unicode character. Codes 1-31 and 127 are the
// PC's picture symbols rather than control characters; code 0 has no glyph
// of its own and shows as a blank. 128-255 are the accented letters, box
// drawing, Greek and mathematical signs of the PC.
//
// The way back (a typed Unicode character to its code) goes through a table
// sorted by Unicode value, built at compile time from the one below.
#include "console/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace corvamel {
namespace {

constexpr std::array<char32_t, 256> glyphs = {
    0x0020,  // 0x00 null: shown as a blank
    0x263A,  // 0x01 white smiling face
    0x263B,  // 0x02 black smiling face
    0x2665,  // 0x03 black heart suit
    0x2666,  // 0x04 black diamond suit
    0x2663,  // 0x05 black club suit
    0x2660,  // 0x06 black spade suit
    0x2022,  // 0x07 bullet
    0x25D8,  // 0x08 inverse bullet
    0x25CB,  // 0x09 white circle
    0x25D9,  // 0x0a inverse white circle
    0x2642,  // 0x0b male sign
    0x2640,  // 0x0c female sign
    0x266A,  // 0x0d eighth note
    0x266B,  // 0x0e beamed eighth notes
    0x263C,  // 0x0f white sun with rays
    0x25BA,  // 0x10 black right-pointing pointer
    0x25C4,  // 0x11 black left-pointing pointer
    0x2195,  // 0x12 up down arrow
    0x203C,  // 0x13 double exclamation mark
    0x00B6,  // 0x14 pilcrow sign
    0x00A7,  // 0x15 section sign
    0x25AC,  // 0x16 black rectangle
    0x21A8,  // 0x17 up down arrow with base
    0x2191,  // 0x18 upwards arrow
    0x2193,  // 0x19 downwards arrow
    0x2192,  // 0x1a rightwards arrow
    0x2190,  // 0x1b leftwards arrow
    0x221F,  // 0x1c right angle
    0x2194,  // 0x1d left right arrow
    0x25B2,  // 0x1e black up-pointing triangle
    0x25BC,  // 0x1f black down-pointing triangle
    0x0020,  // 0x20 space
    0x0021,  // 0x21 exclamation mark
    0x0022,  // 0x22 quotation mark
    0x0023,  // 0x23 number sign
    0x0024,  // 0x24 dollar sign
    0x0025,  // 0x25 percent sign
    0x0026,  // 0x26 ampersand
    0x0027,  // 0x27 apostrophe
    0x0028,  // 0x28 left parenthesis
    0x0029,  // 0x29 right parenthesis
    0x002A,  // 0x2a asterisk
    0x002B,  // 0x2b plus sign
    0x002C,  // 0x2c comma
    0x002D,  // 0x2d hyphen-minus
    0x002E,  // 0x2e full stop
    0x002F,  // 0x2f solidus
    0x0030,  // 0x30 digit zero
    0x0031,  // 0x31 digit one
    0x0032,  // 0x32 digit two
    0x0033,  // 0x33 digit three
    0x0034,  // 0x34 digit four
    0x0035,  // 0x35 digit five
    0x0036,  // 0x36 digit six
    0x0037,  // 0x37 digit seven
    0x0038,  // 0x38 digit eight
    0x0039,  // 0x39 digit nine
    0x003A,  // 0x3a colon
    0x003B,  // 0x3b semicolon
    0x003C,  // 0x3c less-than sign
    0x003D,  // 0x3d equals sign
    0x003E,  // 0x3e greater-than sign
    0x003F,  // 0x3f question mark
    0x0040,  // 0x40 commercial at
    0x0041,  // 0x41 latin capital letter a
    0x0042,  // 0x42 latin capital letter b
    0x0043,  // 0x43 latin capital letter c
    0x0044,  // 0x44 latin capital letter d
    0x0045,  // 0x45 latin capital letter e
    0x0046,  // 0x46 latin capital letter f
    0x0047,  // 0x47 latin capital letter g
    0x0048,  // 0x48 latin capital letter h
    0x0049,  // 0x49 latin capital letter i
    0x004A,  // 0x4a latin capital letter j
    0x004B,  // 0x4b latin capital letter k
    0x004C,  // 0x4c latin capital letter l
    0x004D,  // 0x4d latin capital letter m
    0x004E,  // 0x4e latin capital letter n
    0x004F,  // 0x4f latin capital letter o
    0x0050,  // 0x50 latin capital letter p
    0x0051,  // 0x51 latin capital letter q
    0x0052,  // 0x52 latin capital letter r
    0x0053,  // 0x53 latin capital letter s
    0x0054,  // 0x54 latin capital letter t
    0x0055,  // 0x55 latin capital letter u
    0x0056,  // 0x56 latin capital letter v
    0x0057,  // 0x57 latin capital letter w
    0x0058,  // 0x58 latin capital letter x
    0x0059,  // 0x59 latin capital letter y
    0x005A,  // 0x5a latin capital letter z
    0x005B,  // 0x5b left square bracket
    0x005C,  // 0x5c reverse solidus
    0x005D,  // 0x5d right square bracket
    0x005E,  // 0x5e circumflex accent
    0x005F,  // 0x5f low line
    0x0060,  // 0x60 grave accent
    0x0061,  // 0x61 latin small letter a
    0x0062,  // 0x62 latin small letter b
    0x0063,  // 0x63 latin small letter c
    0x0064,  // 0x64 latin small letter d
    0x0065,  // 0x65 latin small letter e
    0x0066,  // 0x66 latin small letter f
    0x0067,  // 0x67 latin small letter g
    0x0068,  // 0x68 latin small letter h
    0x0069,  // 0x69 latin small letter i
    0x006A,  // 0x6a latin small letter j
    0x006B,  // 0x6b latin small letter k
    0x006C,  // 0x6c latin small letter l
    0x006D,  // 0x6d latin small letter m
    0x006E,  // 0x6e latin small letter n
    0x006F,  // 0x6f latin small letter o
    0x0070,  // 0x70 latin small letter p
    0x0071,  // 0x71 latin small letter q
    0x0072,  // 0x72 latin small letter r
    0x0073,  // 0x73 latin small letter s
    0x0074,  // 0x74 latin small letter t
    0x0075,  // 0x75 latin small letter u
    0x0076,  // 0x76 latin small letter v
    0x0077,  // 0x77 latin small letter w
    0x0078,  // 0x78 latin small letter x
    0x0079,  // 0x79 latin small letter y
    0x007A,  // 0x7a latin small letter z
    0x007B,  // 0x7b left curly bracket
    0x007C,  // 0x7c vertical line
    0x007D,  // 0x7d right curly bracket
    0x007E,  // 0x7e tilde
    0x2302,  // 0x7f house
    0x00C7,  // 0x80 latin capital letter c with cedilla
    0x00FC,  // 0x81 latin small letter u with diaeresis
    0x00E9,  // 0x82 latin small letter e with acute
    0x00E2,  // 0x83 latin small letter a with circumflex
    0x00E4,  // 0x84 latin small letter a with diaeresis
    0x00E0,  // 0x85 latin small letter a with grave
    0x00E5,  // 0x86 latin small letter a with ring above
    0x00E7,  // 0x87 latin small letter c with cedilla
    0x00EA,  // 0x88 latin small letter e with circumflex
    0x00EB,  // 0x89 latin small letter e with diaeresis
    0x00E8,  // 0x8a latin small letter e with grave
    0x00EF,  // 0x8b latin small letter i with diaeresis
    0x00EE,  // 0x8c latin small letter i with circumflex
    0x00EC,  // 0x8d latin small letter i with grave
    0x00C4,  // 0x8e latin capital letter a with diaeresis
    0x00C5,  // 0x8f latin capital letter a with ring above
    0x00C9,  // 0x90 latin capital letter e with acute
    0x00E6,  // 0x91 latin small letter ae
    0x00C6,  // 0x92 latin capital letter ae
    0x00F4,  // 0x93 latin small letter o with circumflex
    0x00F6,  // 0x94 latin small letter o with diaeresis
    0x00F2,  // 0x95 latin small letter o with grave
    0x00FB,  // 0x96 latin small letter u with circumflex
    0x00F9,  // 0x97 latin small letter u with grave
    0x00FF,  // 0x98 latin small letter y with diaeresis
    0x00D6,  // 0x99 latin capital letter o with diaeresis
    0x00DC,  // 0x9a latin capital letter u with diaeresis
    0x00A2,  // 0x9b cent sign
    0x00A3,  // 0x9c pound sign
    0x00A5,  // 0x9d yen sign
    0x20A7,  // 0x9e peseta sign
    0x0192,  // 0x9f latin small letter f with hook
    0x00E1,  // 0xa0 latin small letter a with acute
    0x00ED,  // 0xa1 latin small letter i with acute
    0x00F3,  // 0xa2 latin small letter o with acute
    0x00FA,  // 0xa3 latin small letter u with acute
    0x00F1,  // 0xa4 latin small letter n with tilde
    0x00D1,  // 0xa5 latin capital letter n with tilde
    0x00AA,  // 0xa6 feminine ordinal indicator
    0x00BA,  // 0xa7 masculine ordinal indicator
    0x00BF,  // 0xa8 inverted question mark
    0x2310,  // 0xa9 reversed not sign
    0x00AC,  // 0xaa not sign
    0x00BD,  // 0xab vulgar fraction one half
    0x00BC,  // 0xac vulgar fraction one quarter
    0x00A1,  // 0xad inverted exclamation mark
    0x00AB,  // 0xae left-pointing double angle quotation mark
    0x00BB,  // 0xaf right-pointing double angle quotation mark
    0x2591,  // 0xb0 light shade
    0x2592,  // 0xb1 medium shade
    0x2593,  // 0xb2 dark shade
    0x2502,  // 0xb3 box drawings light vertical
    0x2524,  // 0xb4 box drawings light vertical and left
    0x2561,  // 0xb5 box drawings vertical single and left double
    0x2562,  // 0xb6 box drawings vertical double and left single
    0x2556,  // 0xb7 box drawings down double and left single
    0x2555,  // 0xb8 box drawings down single and left double
    0x2563,  // 0xb9 box drawings double vertical and left
    0x2551,  // 0xba box drawings double vertical
    0x2557,  // 0xbb box drawings double down and left
    0x255D,  // 0xbc box drawings double up and left
    0x255C,  // 0xbd box drawings up double and left single
    0x255B,  // 0xbe box drawings up single and left double
    0x2510,  // 0xbf box drawings light down and left
    0x2514,  // 0xc0 box drawings light up and right
    0x2534,  // 0xc1 box drawings light up and horizontal
    0x252C,  // 0xc2 box drawings light down and horizontal
    0x251C,  // 0xc3 box drawings light vertical and right
    0x2500,  // 0xc4 box drawings light horizontal
    0x253C,  // 0xc5 box drawings light vertical and horizontal
    0x255E,  // 0xc6 box drawings vertical single and right double
    0x255F,  // 0xc7 box drawings vertical double and right single
    0x255A,  // 0xc8 box drawings double up and right
    0x2554,  // 0xc9 box drawings double down and right
    0x2569,  // 0xca box drawings double up and horizontal
    0x2566,  // 0xcb box drawings double down and horizontal
    0x2560,  // 0xcc box drawings double vertical and right
    0x2550,  // 0xcd box drawings double horizontal
    0x256C,  // 0xce box drawings double vertical and horizontal
    0x2567,  // 0xcf box drawings up single and horizontal double
    0x2568,  // 0xd0 box drawings up double and horizontal single
    0x2564,  // 0xd1 box drawings down single and horizontal double
    0x2565,  // 0xd2 box drawings down double and horizontal single
    0x2559,  // 0xd3 box drawings up double and right single
    0x2558,  // 0xd4 box drawings up single and right double
    0x2552,  // 0xd5 box drawings down single and right double
    0x2553,  // 0xd6 box drawings down double and right single
    0x256B,  // 0xd7 box drawings vertical double and horizontal single
    0x256A,  // 0xd8 box drawings vertical single and horizontal double
    0x2518,  // 0xd9 box drawings light up and left
    0x250C,  // 0xda box drawings light down and right
    0x2588,  // 0xdb full block
    0x2584,  // 0xdc lower half block
    0x258C,  // 0xdd left half block
    0x2590,  // 0xde right half block
    0x2580,  // 0xdf upper half block
    0x03B1,  // 0xe0 greek small letter alpha
    0x00DF,  // 0xe1 latin small letter sharp s
    0x0393,  // 0xe2 greek capital letter gamma
    0x03C0,  // 0xe3 greek small letter pi
    0x03A3,  // 0xe4 greek capital letter sigma
    0x03C3,  // 0xe5 greek small letter sigma
    0x00B5,  // 0xe6 micro sign
    0x03C4,  // 0xe7 greek small letter tau
    0x03A6,  // 0xe8 greek capital letter phi
    0x0398,  // 0xe9 greek capital letter theta
    0x03A9,  // 0xea greek capital letter omega
    0x03B4,  // 0xeb greek small letter delta
    0x221E,  // 0xec infinity
    0x03C6,  // 0xed greek small letter phi
    0x03B5,  // 0xee greek small letter epsilon
    0x2229,  // 0xef intersection
    0x2261,  // 0xf0 identical to
    0x00B1,  // 0xf1 plus-minus sign
    0x2265,  // 0xf2 greater-than or equal to
    0x2264,  // 0xf3 less-than or equal to
    0x2320,  // 0xf4 top half integral
    0x2321,  // 0xf5 bottom half integral
    0x00F7,  // 0xf6 division sign
    0x2248,  // 0xf7 almost equal to
    0x00B0,  // 0xf8 degree sign
    0x2219,  // 0xf9 bullet operator
    0x00B7,  // 0xfa middle dot
    0x221A,  // 0xfb square root
    0x207F,  // 0xfc superscript latin small letter n
    0x00B2,  // 0xfd superscript two
    0x25A0,  // 0xfe black square
    0x00A0,  // 0xff no-break space
};

struct Utf8Glyph {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
};

constexpr Utf8Glyph encode_utf8(char32_t c) {
    Utf8Glyph g;
    if (c < 0x80) {
        g.bytes[0] = static_cast<char>(c);
        g.length = 1;
    } else if (c < 0x800) {
        g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        g.length = 2;
    } else {
        // Every glyph of the table lies in the Basic Multilingual Plane.
        g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        g.length = 3;
    }
    return g;
}

constexpr std::array<Utf8Glyph, 256> make_utf8_glyphs() {
    std::array<Utf8Glyph, 256> table{};
    for (std::size_t code = 0; code < 256; ++code) table[code] = encode_utf8(glyphs[code]);
    return table;
}

constexpr auto utf8_glyphs = make_utf8_glyphs();

struct ReverseEntry {
    char32_t character;
    std::uint8_t code;
};

// Code 0 is left out: its blank belongs to code 32.
constexpr std::array<ReverseEntry, 255> make_reverse_table() {
    std::array<ReverseEntry, 255> table{};
    for (std::size_t code = 1; code < 256; ++code)
        table[code - 1] = ReverseEntry{glyphs[code], static_cast<std::uint8_t>(code)};
    std::sort(table.begin(), table.end(),
              [](const ReverseEntry& a, const ReverseEntry& b) { return a.character < b.character; });
    return table;
}

constexpr auto reverse_table = make_reverse_table();

constexpr bool reverse_table_is_unique() {
    for (std::size_t i = 1; i < reverse_table.size(); ++i)
        if (reverse_table[i - 1].character == reverse_table[i].character) return false;
    return true;
}
static_assert(reverse_table_is_unique(), "two codes share a glyph");

}  // namespace

std::string_view cp437_utf8(std::uint8_t code) {
    const Utf8Glyph& g = utf8_glyphs[code];
    return std::string_view(g.bytes.data(), g.length);
}

std::optional<std::uint8_t> cp437_from_unicode(char32_t character) {
    // A typed ASCII character is its own code, control characters included.
    if (character < 0x80) return static_cast<std::uint8_t>(character);
    const auto it = std::lower_bound(
        reverse_table.begin(), reverse_table.end(), character,
        [](const ReverseEntry& entry, char32_t c) { return entry.character < c; });
    if (it == reverse_table.end() || it->character != character) return std::nullopt;
    return it->code;
}

namespace {

// Latin Extended-A (U+0100-U+017F), each letter without its accent.
constexpr std::string_view latin_extended_a_bases =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiJjJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTt"
    "UuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(latin_extended_a_bases.size() == 0x80);

struct LookAlike {
    char32_t character;
    std::uint8_t code;
};
// Sorted by character.
constexpr LookAlike look_alikes[] = {
    {0x00C0, 'A'}, {0x00C1, 'A'}, {0x00C2, 'A'}, {0x00C3, 'A'}, {0x00C8, 'E'}, {0x00CA, 'E'}, {0x00CB, 'E'},
    {0x00CC, 'I'}, {0x00CD, 'I'}, {0x00CE, 'I'}, {0x00CF, 'I'}, {0x00D2, 'O'}, {0x00D3, 'O'}, {0x00D4, 'O'},
    {0x00D5, 'O'}, {0x00D7, 'x'}, {0x00D8, 'O'}, {0x00D9, 'U'}, {0x00DA, 'U'}, {0x00DB, 'U'}, {0x00DD, 'Y'},
    {0x00E3, 'a'}, {0x00F5, 'o'}, {0x00F8, 'o'}, {0x00FD, 'y'}, {0x2010, '-'}, {0x2011, '-'}, {0x2012, '-'},
    {0x2013, '-'}, {0x2014, '-'}, {0x2015, '-'}, {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x201B, '\''},
    {0x201C, '"'}, {0x201D, '"'}, {0x201E, '"'}, {0x201F, '"'}, {0x2026, 0xFA}, {0x2032, '\''}, {0x2033, '"'},
    {0x2039, '<'}, {0x203A, '>'}, {0x2212, '-'}, {0x2260, '#'}, {0x23BA, '-'}, {0x23BB, '-'}, {0x23BC, '_'},
    {0x23BD, '_'}, {0x25C6, 0x04}, {0x2713, 0xFB}, {0x2714, 0xFB},
};

}  // namespace

std::uint8_t cp437_nearest(char32_t character) {
    if (const std::optional<std::uint8_t> code = cp437_from_unicode(character)) return *code;
    // Blanks of every width, and the no-break ones.
    if (character == 0x00A0 || (character >= 0x2000 && character <= 0x200A) || character == 0x202F ||
        character == 0x205F || character == 0x3000)
        return ' ';
    if (character >= 0x0100 && character < 0x0180)
        return static_cast<std::uint8_t>(latin_extended_a_bases[character - 0x0100]);
    const auto it = std::lower_bound(std::begin(look_alikes), std::end(look_alikes), character,
                                     [](const LookAlike& entry, char32_t c) { return entry.character < c; });
    if (it != std::end(look_alikes) && it->character == character) return it->code;
    return '?';
}

std::string cp437_text_to_utf8(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code < 0x80) utf8 += c;
        else utf8 += cp437_utf8(code);
    }
    return utf8;
}

}  // namespace corvamel
