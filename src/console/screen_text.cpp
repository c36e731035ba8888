#include "console/screen_text.hpp"

#include <cstdint>

#include "console/cp437.hpp"
#include "console/row_codes.hpp"

namespace corvamel {

void append_row_text(const Screen& screen, int row, std::string& out) {
    char codes[screen_columns];
    // The address of column 1 stands for the whole row, as its 80 cells lie side by side.
    const RowCodes row_of = row_codes(&screen.at(row, 1), codes);
    if (row_of.printable) {
        out.append(codes, static_cast<std::size_t>(row_of.length));
        return;
    }
    // A code 0 inside the row still needs its glyph, a blank; only those at the end were cut off.
    for (int column = 0; column < row_of.length; ++column) out += cp437_utf8(static_cast<std::uint8_t>(codes[column]));
}

std::string screen_row_text(const Screen& screen, int row) {
    std::string text;
    append_row_text(screen, row, text);
    return text;
}

std::string screen_text(const Screen& screen) {
    std::string text;
    // Room for every row in one-byte glyphs and a few bytes the caller adds:
    // one allocation for most screens, and no more memory touched than they
    // need (rows end at their last mark; glyphs of more bytes grow it).
    text.reserve(screen_rows * (screen_columns + 1) + 16);
    for (int row = 1; row <= screen_rows; ++row) {
        append_row_text(screen, row, text);
        text += '\n';
    }
    return text;
}

}  // namespace corvamel
