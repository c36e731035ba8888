#include "console/screen.hpp"

namespace corvamel {

std::string Screen::row_codes(int row) const {
    std::string codes(screen_columns, ' ');
    for (int column = 1; column <= screen_columns; ++column)
        codes[static_cast<std::size_t>(column - 1)] = static_cast<char>(at(row, column).ch);
    return codes;
}

void Screen::blank_row(int row, Colours colours) {
    for (int column = 1; column <= screen_columns; ++column) at(row, column) = Cell{' ', colours};
}

void Screen::blank_text_area(Colours colours) {
    for (int row = 1; row <= text_rows; ++row) blank_row(row, colours);
    ++clear_count;
}

void Screen::scroll_text_area(Colours colours) {
    for (int row = 1; row < text_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) at(row, column) = at(row + 1, column);
    blank_row(text_rows, colours);
    ++scroll_count;
}

}  // namespace corvamel
