// The screen model: 25 rows of 80 character cells, the cursor, and the
// counters that tell a renderer how the picture changed. No I/O here.
//
// Coordinates are 1-based as the user sees them: rows 1-24 are the text
// area, which scrolls; row 25 is the key line, which never scrolls.
// A cell holds a code page 437 character code (0-255) and a PC colour pair
// (foreground 0-15, background 0-7; what a child process left on the screen
// may also have the bright backgrounds 8-15).
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvamel {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
inline constexpr int text_rows = 24;
inline constexpr int key_line_row = 25;

struct Colours {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    friend bool operator==(const Colours&, const Colours&) = default;
};

struct Cell {
    std::uint8_t ch = ' ';
    Colours colours;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
public:
    Screen() { cells_.fill(Cell{}); }

    // Row 1-25, column 1-80 (asserted).
    Cell& at(int row, int column) { return cells_[index(row, column)]; }
    const Cell& at(int row, int column) const { return cells_[index(row, column)]; }

    // The character codes of one row, 80 bytes, for tests and transcripts.
    std::string row_codes(int row) const;

    // Fills rows 1-24 with blanks in the given colours.
    void blank_text_area(Colours colours);
    // Fills one row with blanks in the given colours.
    void blank_row(int row, Colours colours);
    // Moves rows 2-24 up to 1-23 and blanks row 24; row 25 stays.
    void scroll_text_area(Colours colours);
    // The same `times` times over, in one move (24 times or more leave the
    // text area blank); scroll_count goes up by `times`.
    void scroll_text_area(Colours colours, std::uint64_t times);

    int cursor_row = 1;
    int cursor_column = 1;
    bool cursor_visible = false;

    // Bumped by every scroll of the text area and every clear, so a renderer
    // can repeat a scroll with the terminal's own scroll (which also moves
    // content the model does not know, such as a child process's output) and
    // knows when the whole picture was replaced.
    std::uint64_t scroll_count = 0;
    std::uint64_t clear_count = 0;

    friend bool operator==(const Screen& a, const Screen& b) { return a.cells_ == b.cells_; }

private:
    static std::size_t index(int row, int column) {
        assert(row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns);
        return static_cast<std::size_t>((row - 1) * screen_columns + (column - 1));
    }
    std::array<Cell, screen_rows * screen_columns> cells_;
};

}  // namespace corvamel
