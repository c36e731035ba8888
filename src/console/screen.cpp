#include "console/screen.hpp"

#include <algorithm>

namespace corvamel {

std::string Screen::row_codes(int row) const {
    std::string codes(screen_columns, ' ');
    for (int column = 1; column <= screen_columns; ++column)
        codes[static_cast<std::size_t>(column - 1)] = static_cast<char>(at(row, column).ch);
    return codes;
}

void Screen::blank_row(int row, Colours colours) { std::fill_n(&at(row, 1), screen_columns, Cell{' ', colours}); }

// One row blanked, then copied over the others: copying whole rows is one
// block move, where blanking cell by cell stores three bytes at a time.
void Screen::blank_text_area(Colours colours) {
    blank_row(1, colours);
    for (int row = 2; row <= text_rows; ++row) std::copy_n(&at(1, 1), screen_columns, &at(row, 1));
    ++clear_count;
}

void Screen::scroll_text_area(Colours colours) {
    // Rows 2-24 lie one after the other: one move takes them up a row.
    std::copy_n(&at(2, 1), (text_rows - 1) * screen_columns, &at(1, 1));
    blank_row(text_rows, colours);
    ++scroll_count;
}

void Screen::scroll_text_area(Colours colours, std::uint64_t times) {
    if (times == 0) return;
    const int moved = times >= text_rows ? text_rows : static_cast<int>(times);
    std::copy_n(&at(1 + moved, 1), (text_rows - moved) * screen_columns, &at(1, 1));
    blank_row(text_rows - moved + 1, colours);
    for (int row = text_rows - moved + 2; row <= text_rows; ++row)
        std::copy_n(&at(text_rows - moved + 1, 1), screen_columns, &at(row, 1));
    scroll_count += times;
}

}  // namespace corvamel
