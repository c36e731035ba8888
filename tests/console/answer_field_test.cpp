// Where a typed answer lands on the screen: its cells, the cursor, the
// wrap past column 80 and the scrolls of the text area.
#include "console/answer_field.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/screen_text.hpp"

namespace corvamel {
namespace {

// One state of the answer being typed. `cursor` counts characters from 0, so 2 in "abcdef" stands
// on the c and a value equal to the length stands behind the last character.
struct Shown {
    std::string text;
    std::size_t cursor;
};

struct Case {
    std::string name;
    ScreenPosition start;                         // the screen's cursor when the answer begins
    std::vector<Shown> shown;                     // the line editor's states, drawn one after another
    std::vector<std::pair<int, std::string>> rows;  // screen text of these rows afterwards
    ScreenPosition cursor;
    // The total over all the states shown, not just the last one.
    int scrolls;
    // The row holding the answer's last character. It can lie above the cursor's row: "ab" from
    // column 79 ends on row 10 while the cursor already waits on row 11.
    int last_row;
};

std::string q(std::size_t n) { return std::string(n, 'q'); }
std::string dashes(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

TEST(AnswerFieldTest, CellsCursorAndScrolls) {
    // Text runs from the start column to column 80 and goes on in column 1 below. The longest case
    // needs 1 + 80 + 80 + 80 + 14 = 255 cells, five rows; begun on row 24 that takes 4 scrolls and
    // moves the start up to row 20.
    const Case cases[] = {
        {"fits on its row", {16, 39}, {{"abc", 3}}, {{16, dashes(38) + "abc"}}, {16, 42}, 0, 16},
        {"cursor on a character stands on it", {5, 1}, {{"abcdef", 2}}, {{5, "abcdef"}}, {5, 3}, 0, 5},
        {"a shorter text blanks what the longer one covered", {5, 4}, {{"abcdef", 6}, {"ab", 2}},
         {{5, "---ab"}}, {5, 6}, 0, 5},
        {"empty: the cursor at the start", {7, 10}, {{"", 0}}, {{7, dashes(9)}}, {7, 10}, 0, 7},
        {"wraps to column 1 of the next row", {10, 77}, {{"abcdef", 6}},
         {{10, dashes(76) + "abcd"}, {11, "ef"}}, {11, 3}, 0, 11},
        {"behind column 80 the cursor starts the next row", {10, 79}, {{"ab", 2}},
         {{10, dashes(78) + "ab"}, {11, ""}}, {11, 1}, 0, 10},
        {"the cursor goes back across the row end", {10, 79}, {{"abc", 3}, {"abc", 1}},
         {{10, dashes(78) + "ab"}, {11, "c"}}, {10, 80}, 0, 11},
        {"behind column 80 of row 24 the cursor stays on row 24", {24, 79}, {{"ab", 2}},
         {{24, dashes(78) + "ab"}}, {24, 81}, 0, 24},
        {"past row 24 the text area scrolls and the answer moves up", {24, 7}, {{q(100), 100}},
         {{23, dashes(6) + q(74)}, {24, q(26)}}, {24, 27}, 1, 24},
        {"a shorter text does not scroll back", {24, 1}, {{q(85), 85}, {q(3), 3}},
         {{23, q(3)}, {24, ""}}, {23, 4}, 1, 23},
        {"the longest answer from column 80 of row 24", {24, 80}, {{std::string(255, 'z'), 255}},
         {{20, dashes(79) + "z"}, {21, std::string(80, 'z')}, {23, std::string(80, 'z')}, {24, std::string(14, 'z')}},
         {24, 15}, 4, 24},
        {"begun on row 25 it shows on row 24", {25, 3}, {{"ab", 2}}, {{24, "  ab"}, {25, "--"}}, {24, 5}, 0, 24},
    };
    const Colours blue{7, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.blank_text_area(blue);
        // The dashes mark the cells in front of the answer, so a redraw or a blanking that began
        // too far left would show in the row text.
        for (int column = 1; column < c.start.column; ++column) screen.at(c.start.row, column) = Cell{'-', blue};
        screen.cursor_row = c.start.row;
        screen.cursor_column = c.start.column;
        const std::uint64_t scrolls_before = screen.scroll_count;

        const Colours answer{14, 1};
        // One field draws all the states of a case, because it has to know how far the previous
        // text reached to blank what a shorter one no longer covers.
        AnswerField field(screen, answer);
        for (const Shown& s : c.shown) field.show(s.text, s.cursor);

        for (const auto& [row, text] : c.rows) EXPECT_EQ(screen_row_text(screen, row), text) << "row " << row;
        EXPECT_EQ((ScreenPosition{screen.cursor_row, screen.cursor_column}), c.cursor);
        EXPECT_EQ(screen.scroll_count - scrolls_before, static_cast<std::uint64_t>(c.scrolls));
        const std::size_t length = c.shown.back().text.size();
        EXPECT_EQ(field.last_row(length), c.last_row);
        // The two positions agree only when the cursor stands behind the text; in the other cases
        // it is on a character inside.
        if (c.shown.back().cursor == length) {
            EXPECT_EQ(field.position(length), c.cursor);
        }
        if (length > 0) {
            // After a scroll the field must report where the first character is now, not where it
            // was typed. An empty answer has no such cell to look at.
            const ScreenPosition first = field.position(0);
            EXPECT_EQ(screen.at(first.row, first.column).colours, answer);
        }
    }
}

// From column 71 the 20 characters fill columns 71-80 and, after one scroll, columns 1-10 of row
// 24. Column 11 is therefore the first untouched cell of the new row, while column 70 of row 23
// lies before the answer and keeps its old colours.
TEST(AnswerFieldTest, RowsScrolledInAreBlankInTheAnswersColours) {
    Screen screen;
    screen.blank_text_area(Colours{7, 1});
    screen.cursor_row = 24;
    screen.cursor_column = 71;
    AnswerField field(screen, Colours{14, 1});
    field.show(q(20), 20);
    EXPECT_EQ(screen.at(24, 11), (Cell{' ', Colours{14, 1}}));
    EXPECT_EQ(screen.at(24, 80), (Cell{' ', Colours{14, 1}}));
    EXPECT_EQ(screen.at(23, 70), (Cell{' ', Colours{7, 1}}));
}

}  // namespace
}  // namespace corvamel
