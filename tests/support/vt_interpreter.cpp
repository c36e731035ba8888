/*
 * Turns terminal output bytes into a grid of cells that can be read back. write() is a state
 * machine fed byte by byte: plain bytes and decoded UTF-8 go to print(), and what follows ESC [ is
 * gathered in parameters_ until a final byte starts control_sequence(). Both act on one cursor,
 * one colour pair and one scroll region, so the order of the bytes matters. The state outlives a
 * call, so a sequence may be split between two writes. Rows and columns count from 1.
 */
#include "support/vt_interpreter.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "console/cp437.hpp"

namespace corvamel::test {
namespace {

// The index is the PC colour number: a 24-bit colour is turned back into one by its position here,
// and only an exact match counts.
constexpr std::array<unsigned, 16> vga_rgb{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// ANSI colour numbers count red as bit 0, PC colours blue; the swap is its own inverse.
std::uint8_t pc_from_ansi(int ansi) {
    // Bits 0 and 2 change places and bit 1 stays: ANSI 1 becomes 4, ANSI 6 becomes 3, 2 stays 2.
    return static_cast<std::uint8_t>(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2));
}

// An omitted parameter comes out as -1, apart from a written 0: "5;;12" gives 5, -1, 12. Empty
// text still gives one -1, so callers may read values[0] unchecked.
std::vector<int> split_parameters(const std::string& text) {
    std::vector<int> values;
    int value = -1;
    for (char c : text) {
        if (c == ';') {
            values.push_back(value);
            value = -1;
        } else if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
        }
    }
    values.push_back(value);
    return values;
}

// A written 0 counts as omitted here, so CSI 0 A moves up one row just as CSI A does.
int parameter(const std::vector<int>& values, std::size_t i, int fallback) {
    return i < values.size() && values[i] > 0 ? values[i] : fallback;
}

}  // namespace

VtInterpreter::VtInterpreter(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns), Cell{' ', unpainted}),
      bottom_(rows) {}

// The colours set by an earlier SGR stay in force; only the cells, cursor, wrapping and scroll
// region are replaced.
void VtInterpreter::load(const Screen& screen) {
    for (int row = 1; row <= std::min(rows_, screen_rows); ++row)
        for (int column = 1; column <= std::min(columns_, screen_columns); ++column)
            cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)] = screen.at(row, column);
    row_ = 1;
    column_ = 1;
    wrap_pending_ = false;
    autowrap_ = false;
    top_ = 1;
    bottom_ = std::min(rows_, text_rows);
}

void VtInterpreter::fill_garbage() {
    // With 80 columns each row starts two letters after the one above (80 % 26 = 2), so a row
    // shifted by one shows as well as a cell left unpainted.
    for (std::size_t i = 0; i < cells_.size(); ++i)
        cells_[i] = Cell{static_cast<std::uint8_t>('A' + i % 26), Colours{13, 5}};
}

// Nothing is checked: row and column must lie within the grid, from 1 up.
const Cell& VtInterpreter::at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

Screen VtInterpreter::screen() const {
    Screen screen;
    for (int row = 1; row <= std::min(rows_, screen_rows); ++row)
        for (int column = 1; column <= std::min(columns_, screen_columns); ++column)
            screen.at(row, column) = at(row, column);
    return screen;
}

std::string VtInterpreter::row_codes(int row) const {
    std::string codes;
    for (int column = 1; column <= columns_; ++column) codes += static_cast<char>(at(row, column).ch);
    return codes;
}

void VtInterpreter::write(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state_) {
        case State::ground:
            if (byte == 0x1b) {
                state_ = State::escape;
            } else if (byte == '\r') {
                column_ = 1;
                wrap_pending_ = false;
            } else if (byte == '\n') {
                // The column stays as it is; only a carriage return goes back to column 1.
                line_feed();
            } else if (byte == '\b') {
                if (column_ > 1) --column_;
                wrap_pending_ = false;
            } else if (byte < 0x20 || byte == 0x7f) {
                char name[8];
                std::snprintf(name, sizeof name, "^%02x", byte);
                unknown_.push_back(name);
            } else if (byte < 0x80) {
                print(byte);
            } else if (byte >= 0xc0 && byte < 0xe0) {
                // The lead byte gives the top bits and each later byte six more: C3 A9 starts as 3
                // and ends as 3 << 6 | 0x29 = 0xE9.
                utf8_value_ = byte & 0x1fu;
                utf8_remaining_ = 1;
                state_ = State::utf8;
            } else if (byte >= 0xe0 && byte < 0xf0) {
                utf8_value_ = byte & 0x0fu;
                utf8_remaining_ = 2;
                state_ = State::utf8;
            } else {
                unknown_.push_back("bad UTF-8");
            }
            break;
        case State::utf8:
            utf8_value_ = (utf8_value_ << 6) | (byte & 0x3fu);
            if (--utf8_remaining_ == 0) {
                state_ = State::ground;
                print(utf8_value_);
            }
            break;
        case State::escape:
            if (byte == '[') {
                state_ = State::csi;
                // The last sequence's text is still there, since nothing clears it when a sequence
                // ends.
                parameters_.clear();
            } else {
                state_ = State::ground;
                unknown_.push_back(std::string("ESC ") + static_cast<char>(byte));
            }
            break;
        case State::csi:
            if (byte >= 0x20 && byte <= 0x3f) {
                parameters_ += static_cast<char>(byte);
            } else {
                state_ = State::ground;
                control_sequence(static_cast<char>(byte));
            }
            break;
        }
    }
}

void VtInterpreter::print(char32_t character) {
    const std::optional<std::uint8_t> code = cp437_from_unicode(character);
    if (!code) unknown_.push_back("no code page glyph");
    // A wrap is put off until the next character: with autowrap on, 80 characters in an 80-column
    // row leave the cursor in column 80, and the 81st goes to the next row. Filling the bottom
    // right cell therefore does not scroll by itself.
    if (wrap_pending_ && autowrap_) {
        column_ = 1;
        line_feed();
    }
    wrap_pending_ = false;
    // An unknown glyph still takes up a cell, as '?', so the columns after it stay aligned.
    cells_[static_cast<std::size_t>((row_ - 1) * columns_ + column_ - 1)] = Cell{code.value_or('?'), colours_};
    if (column_ == columns_)
        wrap_pending_ = autowrap_;
    else
        ++column_;
}

void VtInterpreter::scroll_up() {
    // Copying runs from the top down, so each row is read before it is overwritten; rows outside
    // the region stay put.
    for (int row = top_; row < bottom_; ++row)
        for (int column = 1; column <= columns_; ++column)
            cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)] = at(row + 1, column);
    erase_cells(bottom_, 1, columns_);
    ++scrolls_;
}

// Only the region's bottom row scrolls. Below the region the cursor moves down until the last row
// and then stays there.
void VtInterpreter::line_feed() {
    wrap_pending_ = false;
    if (row_ == bottom_)
        scroll_up();
    else if (row_ < rows_)
        ++row_;
}

// Erased cells take the current colours, not a fixed pair, so an SGR sent before an erase shows in
// its result.
void VtInterpreter::erase_cells(int row, int from, int to) {
    for (int column = from; column <= to; ++column)
        cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)] = Cell{' ', colours_};
}

void VtInterpreter::select_graphic_rendition() {
    const std::vector<int> values = split_parameters(parameters_);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int value = values[i] < 0 ? 0 : values[i];
        if (value == 0) {
            colours_ = unpainted;
        } else if (value >= 30 && value <= 37) {
            colours_.foreground = pc_from_ansi(value - 30);
        } else if (value >= 90 && value <= 97) {
            colours_.foreground = static_cast<std::uint8_t>(8 + pc_from_ansi(value - 90));
        } else if (value >= 40 && value <= 47) {
            colours_.background = pc_from_ansi(value - 40);
        } else if (value >= 100 && value <= 107) {
            colours_.background = static_cast<std::uint8_t>(8 + pc_from_ansi(value - 100));
        } else if ((value == 38 || value == 48) && i + 4 < values.size() && values[i + 1] == 2) {
            // 38;2;255;85;85 packs to 0xFF5555, entry 12, the same foreground that SGR 91 gives as
            // 8 + 4.
            const unsigned rgb = static_cast<unsigned>(values[i + 2] << 16 | values[i + 3] << 8 | values[i + 4]);
            const auto found = std::find(vga_rgb.begin(), vga_rgb.end(), rgb);
            if (found == vga_rgb.end()) {
                unknown_.push_back("SGR colour not in the PC palette");
            } else {
                const auto pc = static_cast<std::uint8_t>(found - vga_rgb.begin());
                (value == 38 ? colours_.foreground : colours_.background) = pc;
            }
            // Together with the loop's own step this passes all five parameters; otherwise a
            // colour component of 0 would be taken for a reset.
            i += 4;
        } else {
            unknown_.push_back("SGR " + std::to_string(value));
        }
    }
}

void VtInterpreter::control_sequence(char final_byte) {
    if (!parameters_.empty() && parameters_[0] == '?') {
        const int mode = split_parameters(parameters_.substr(1))[0];
        const bool on = final_byte == 'h';
        if (final_byte != 'h' && final_byte != 'l') {
            unknown_.push_back("CSI ?" + parameters_ + final_byte);
        } else if (mode == 25) {
            cursor_visible_ = on;
        } else if (mode == 7) {
            autowrap_ = on;
            // A wrap left pending would otherwise take effect once autowrap is turned on again.
            if (!on) wrap_pending_ = false;
        } else if (mode != 1049) {
            unknown_.push_back("CSI ?" + parameters_ + final_byte);
        }
        return;
    }
    const std::vector<int> values = split_parameters(parameters_);
    switch (final_byte) {
    case 'H':
    case 'f':
        row_ = std::clamp(parameter(values, 0, 1), 1, rows_);
        column_ = std::clamp(parameter(values, 1, 1), 1, columns_);
        wrap_pending_ = false;
        break;
    // The region's edge stops a move only from inside or from beyond the opposite edge: with
    // region 5-10, nine rows up from row 7 ends at 5, but from row 3 at 1. Moving down mirrors
    // this.
    case 'A': row_ = std::max(row_ - parameter(values, 0, 1), row_ >= top_ ? top_ : 1); wrap_pending_ = false; break;
    case 'B': row_ = std::min(row_ + parameter(values, 0, 1), row_ <= bottom_ ? bottom_ : rows_); wrap_pending_ = false; break;
    case 'C': column_ = std::min(column_ + parameter(values, 0, 1), columns_); wrap_pending_ = false; break;
    case 'D': column_ = std::max(column_ - parameter(values, 0, 1), 1); wrap_pending_ = false; break;
    case 'G': column_ = std::clamp(parameter(values, 0, 1), 1, columns_); wrap_pending_ = false; break;
    case 'm': select_graphic_rendition(); break;
    case 'n': ++status_reports_; break;
    case 'r':
        top_ = parameter(values, 0, 1);
        bottom_ = parameter(values, 1, rows_);
        // A region needs at least two rows inside the grid; anything else falls back to the full
        // height, which keeps scroll_up() within the cells.
        if (top_ >= bottom_ || bottom_ > rows_) {
            top_ = 1;
            bottom_ = rows_;
        }
        row_ = 1;
        column_ = 1;
        wrap_pending_ = false;
        break;
    case 'J':
        if (values[0] == 2) {
            for (int row = 1; row <= rows_; ++row) erase_cells(row, 1, columns_);
        } else {
            unknown_.push_back("CSI " + parameters_ + "J");
        }
        break;
    case 'K': {
        const int mode = values[0] < 0 ? 0 : values[0];
        // Both partial erases include the cursor's own cell, and none of the three moves the
        // cursor.
        if (mode == 0) erase_cells(row_, column_, columns_);
        else if (mode == 1) erase_cells(row_, 1, column_);
        else erase_cells(row_, 1, columns_);
        break;
    }
    default: unknown_.push_back("CSI " + parameters_ + final_byte);
    }
}

}  // namespace corvamel::test
