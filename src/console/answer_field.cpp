/*
 * Turns a character's index into a cell by counting from column 1 of the answer's first row: the
 * row width divides that count into row and column. Drawing moves the first row up with each
 * scroll, so later position queries follow the text. The queries themselves change nothing.
 */
#include "console/answer_field.hpp"

#include <algorithm>
#include <cassert>

namespace corvamel {
namespace {

// How far a character stands from column 1 of the answer's first row.
int offset_of(int first_column, std::size_t index) { return first_column - 1 + static_cast<int>(index); }

}  // namespace

AnswerField::AnswerField(Screen& screen, Colours colours)
    : screen_(screen),
      colours_(colours),
      first_row_(std::min(screen.cursor_row, text_rows)),
      first_column_(screen.cursor_column) {
    assert(first_column_ >= 1 && first_column_ <= screen_columns);
}

void AnswerField::show(std::string_view text, std::size_t cursor) {
    for (std::size_t i = 0; i < std::max(text.size(), shown_); ++i) {
        const int offset = offset_of(first_column_, i);
        const int column = offset % screen_columns + 1;
        if (i < text.size()) {
            // From row 24, column 79, the third character has offset 80 and falls on row 25; one
            // scroll makes the first row 23 and puts it at row 24, column 1.
            while (first_row_ + offset / screen_columns > text_rows) {
                screen_.scroll_text_area(colours_);
                --first_row_;
            }
            screen_.at(first_row_ + offset / screen_columns, column) =
                Cell{static_cast<std::uint8_t>(text[i]), colours_};
        } else if (const int row = first_row_ + offset / screen_columns; row <= text_rows) {
            screen_.at(row, column) = Cell{' ', colours_};
        }
    }
    // Set only after the loop, which needs the old count to blank leftovers.
    shown_ = text.size();
    const ScreenPosition at = position(cursor);
    screen_.cursor_row = at.row;
    screen_.cursor_column = at.column;
}

ScreenPosition AnswerField::position(std::size_t index) const {
    const int offset = offset_of(first_column_, index);
    const int row = first_row_ + offset / screen_columns;
    if (row > text_rows) return {text_rows, screen_columns + 1};
    return {row, offset % screen_columns + 1};
}

int AnswerField::last_row(std::size_t length) const {
    if (length == 0) return first_row_;
    // Uses the last index, not the length: 80 characters from column 1 end at offset 79, still on
    // the first row.
    return std::min(first_row_ + offset_of(first_column_, length - 1) / screen_columns, text_rows);
}

}  // namespace corvamel
