// The text of a row against the plain form, glyph after glyph: every
// character code, alone among printable characters (so that the row leaves
// the ASCII copy) or at the end of the row (where blanks and code 0 are cut
// off), in rows of every length, and whole screens of random codes; and the
// two ways of taking a row's codes out of its cells against each other.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/row_codes.hpp"
#include "console/screen.hpp"
#include "console/screen_text.hpp"

namespace corvamel {
namespace {

// The plain form, one glyph after the other, which the fast one must match.
std::string screen_row_text_plain(const Screen& screen, int row) {
    int last = screen_columns;
    while (last > 0 && (screen.at(row, last).ch == ' ' || screen.at(row, last).ch == 0)) --last;
    std::string text;
    for (int column = 1; column <= last; ++column) text += cp437_utf8(screen.at(row, column).ch);
    return text;
}

void put(Screen& screen, int row, const std::string& codes) {
    for (int column = 1; column <= screen_columns; ++column)
        screen.at(row, column).ch =
            column <= static_cast<int>(codes.size()) ? static_cast<std::uint8_t>(codes[column - 1]) : ' ';
}

TEST(ScreenText, RowsMatchThePlainForm) {
    Screen screen;
    for (int code = 0; code < 256; ++code) {
        for (int length : {1, 2, 40, 79, 80}) {
            for (int place : {0, length / 2, length - 1}) {
                std::string codes(static_cast<std::size_t>(length), 'm');
                codes[static_cast<std::size_t>(place)] = static_cast<char>(code);
                put(screen, 3, codes);
                SCOPED_TRACE("code " + std::to_string(code) + " length " + std::to_string(length) + " at " +
                             std::to_string(place));
                ASSERT_EQ(screen_row_text(screen, 3), screen_row_text_plain(screen, 3));
            }
        }
    }
    // Blanks and code 0 at the end, and rows of nothing else.
    for (const std::string& codes : {std::string("ab  "), std::string("ab\0\0", 4), std::string(80, ' '),
                                     std::string(80, '\0'), std::string("a \0 \0", 5), std::string()}) {
        put(screen, 25, codes);
        EXPECT_EQ(screen_row_text(screen, 25), screen_row_text_plain(screen, 25));
    }
}

// What a row's text is made from, by each form this processor runs: the
// codes up to the length, the length and the verdict, as worked out here.
TEST(ScreenText, BothFormsOfTheRowCodesAgree) {
    std::mt19937 random(850);
    Screen screen;
    for (int round = 0; round < 4000; ++round) {
        // Every code at every column, among blanks, codes 0 and letters.
        const int code = round % 256;
        const int column = 1 + (round * 7) % screen_columns;
        for (int c = 1; c <= screen_columns; ++c) {
            const unsigned pick = random() % 8;
            screen.at(3, c).ch = static_cast<std::uint8_t>(pick == 0 ? 0 : pick < 4 ? ' ' : 'a' + pick);
        }
        screen.at(3, column).ch = static_cast<std::uint8_t>(code);
        if (round % 5 == 0)
            for (int c = column + 1; c <= screen_columns; ++c) screen.at(3, c).ch = round % 2 ? ' ' : 0;
        int length = screen_columns;
        while (length > 0 && (screen.at(3, length).ch == ' ' || screen.at(3, length).ch == 0)) --length;
        bool printable = true;
        for (int c = 1; c <= length; ++c) printable &= screen.at(3, c).ch >= 32 && screen.at(3, c).ch <= 126;

        std::vector<RowCodes (*)(const Cell*, char*)> forms = {row_codes_plain};
        if (row_codes_shuffled_available()) forms.push_back(row_codes_shuffled);
        for (const auto form : forms) {
            char codes[screen_columns];
            const RowCodes got = form(&screen.at(3, 1), codes);
            SCOPED_TRACE("round " + std::to_string(round) + (form == row_codes_plain ? " plain" : " shuffled"));
            ASSERT_EQ(got.length, length);
            ASSERT_EQ(got.printable, printable);
            for (int c = 0; c < length; ++c) ASSERT_EQ(static_cast<std::uint8_t>(codes[c]), screen.at(3, c + 1).ch);
        }
    }
}

TEST(ScreenText, WholeScreensMatchThePlainForm) {
    std::mt19937 random(437);
    for (int round = 0; round < 50; ++round) {
        Screen screen;
        std::string plain;
        for (int row = 1; row <= screen_rows; ++row) {
            // Most rows printable ASCII, some with any code in them.
            const bool any_code = random() % 3 == 0;
            const int length = static_cast<int>(random() % (screen_columns + 1));
            std::string codes;
            for (int i = 0; i < length; ++i)
                codes += static_cast<char>(any_code ? random() % 256 : 32 + random() % 95);
            put(screen, row, codes);
            plain += screen_row_text_plain(screen, row) + '\n';
        }
        EXPECT_EQ(screen_text(screen), plain);
    }
}

}  // namespace
}  // namespace corvamel
