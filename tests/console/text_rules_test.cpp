/*
 * Runs the upper-casing and trimming functions over fixed tables and compares the results exactly.
 * One test also goes through all 256 byte codes, so a code changed by mistake shows up as well as
 * one wrongly left alone. Texts with unusual bytes are built from lists of numbers, on the input
 * side and the expected side alike.
 */
#include "console/text_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvamel {
namespace {

// Each number is appended as one byte, so a 0 in the list is part of the text and does not end it
// as in a C string.
std::string codes(std::initializer_list<int> list) {
    std::string text;
    for (const int c : list) text.push_back(static_cast<char>(c));
    return text;
}

TEST(Upper, Table) {
    const struct {
        std::string text;
        std::string upper;
    } cases[] = {
        {"", ""},
        {"abcxyz", "ABCXYZ"},
        {"Sort", "SORT"},
        {"ABC 123 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", "ABC 123 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
        {codes({129, 130, 135, 148, 164}), codes({154, 144, 128, 153, 165})},
        {codes({152, 166, 167}), "YAO"},
        {codes({0, 9, 13, 26, 127}), codes({0, 9, 13, 26, 127})},
        // Capitals and other codes above 127 stay as they are.
        {codes({154, 142, 128, 200, 219, 255}), codes({154, 142, 128, 200, 219, 255})},
    };
    for (const auto& c : cases) EXPECT_EQ(upper(c.text), c.upper) << c.text;
}

TEST(Upper, EveryCodeByTheTable) {
    const std::pair<int, int> accented[] = {
        {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128}, {136, 210},
        {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146}, {147, 226}, {148, 153},
        {149, 227}, {150, 234}, {151, 235}, {152, 89},  {155, 157}, {160, 181}, {161, 214}, {162, 224},
        {163, 233}, {164, 165}, {166, 65},  {167, 79},  {198, 199}, {228, 229}, {231, 232}, {236, 237},
    };
    for (int code = 0; code < 256; ++code) {
        // Plain letters move down by 32, 'a' (97) to 'A' (65), and other codes stay; a pair in the
        // table then takes over, so 152 wants 89, a plain Y.
        int want = code >= 'a' && code <= 'z' ? code - 32 : code;
        for (const auto& [lower, capital] : accented)
            if (lower == code) want = capital;
        EXPECT_EQ(upper_code(static_cast<std::uint8_t>(code)), want) << code;
        EXPECT_EQ(upper(codes({code})), codes({want})) << code;
    }
}

TEST(Trim, Table) {
    const struct {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"", ""},
        {"     ", ""},
        {"  abc  ", "abc"},
        {"a b", "a b"},
        {"\tabc\t", "\tabc\t"},
        {" \t ", "\t"},
        {codes({' ', 0, 'A', 0, ' '}), codes({0, 'A', 0})},
        {std::string(16, '\0'), std::string(16, '\0')},
        {"PASSWORD        ", "PASSWORD"},
        {"x", "x"},
        {" x", "x"},
        {"x ", "x"},
        {" ", ""},
    };
    // Only spaces at the two ends may go: " \t " keeps its tab, and a byte 0 at an end stops the
    // trimming.
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.text), c.trimmed) << '[' << c.text << ']';
        EXPECT_EQ(trimmed(c.text), c.trimmed) << '[' << c.text << ']';  // the view, with its shortcut
    }
}

}  // namespace
}  // namespace corvamel
