#include "console/screen_text.hpp"

#include "console/cp437.hpp"

namespace corvamel {

std::string screen_row_text(const Screen& screen, int row) {
    int last = screen_columns;
    while (last > 0 && (screen.at(row, last).ch == ' ' || screen.at(row, last).ch == 0)) --last;
    std::string text;
    for (int column = 1; column <= last; ++column) text += cp437_utf8(screen.at(row, column).ch);
    return text;
}

std::string screen_text(const Screen& screen) {
    std::string text;
    for (int row = 1; row <= screen_rows; ++row) {
        text += screen_row_text(screen, row);
        text += '\n';
    }
    return text;
}

}  // namespace corvamel
