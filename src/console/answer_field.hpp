// Where a typed answer stands on the screen: the cells of its characters,
// the cursor among them, and the scrolls of the text area it causes. The
// line editor keeps the text; the field maps it onto the screen model.
//
// The answer's characters follow one another from its first cell, 80 to a
// row, going on at column 1 of the next row. A character that would fall
// below row 24 first scrolls the text area up one row, and the first cell
// moves up with the text. Coordinates are 1-based (rows 1-24, columns
// 1-80); column 81 of row 24 stands behind its last cell, where the next
// character scrolls the text area before it is written.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/screen.hpp"

namespace corvamel {

struct ScreenPosition {
    int row = 1;
    int column = 1;
    friend bool operator==(const ScreenPosition&, const ScreenPosition&) = default;
};

class AnswerField {
public:
    // The answer starts at the screen's cursor, in columns 1-80. One begun on
    // row 25 (the key line off) is shown on row 24.
    AnswerField(Screen& screen, Colours colours);

    // Draws the text, blanks the cells a longer text covered before, and
    // puts the screen's cursor on the character of index `cursor`, or where
    // the next one goes when it is the text's length.
    void show(std::string_view text, std::size_t cursor);

    // Where the character of this index stands, or would stand; below the
    // text area, column 81 of row 24.
    ScreenPosition position(std::size_t index) const;
    // The row of the last of `length` characters; the first row when there
    // are none. Never below row 24.
    int last_row(std::size_t length) const;

private:
    Screen& screen_;
    Colours colours_;
    int first_row_;
    int first_column_;
    std::size_t shown_ = 0;  // cells the text covered when it was last drawn
};

}  // namespace corvamel
