// A small terminal for tests: enough of ECMA-48 and xterm to play back what
// the renderer writes (CUP and the relative moves, SGR colours in 16-colour
// and 24-bit form, DECSTBM, LF/CR/BS, ED, EL, autowrap, cursor visibility,
// UTF-8 text) and to show what a real terminal would make of it. Cells hold
// code page 437 codes and PC colour pairs, like the screen model, so a
// played-back frame can be compared with the model cell by cell.
//
// Cells never painted explicitly keep the colours `unpainted`, which no PC
// colour pair has, so a frame that leans on an erase shows up. Anything the
// interpreter does not understand is recorded in `unknown`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"

namespace corvamel::test {

class VtInterpreter {
public:
    static constexpr Colours unpainted{99, 99};

    explicit VtInterpreter(int rows = screen_rows, int columns = screen_columns);

    // Starts as if the terminal showed this screen, with the cursor home,
    // autowrap off and the scroll region rows 1-24 (what the program set up).
    void load(const Screen& screen);
    // Fills every cell with a character in colours nothing else uses.
    void fill_garbage();

    void write(std::string_view bytes);

    const Cell& at(int row, int column) const;
    // The first 25 x 80 cells as a screen model (for comparison with one).
    Screen screen() const;
    // Row `row` as text: the code page 437 codes of its cells.
    std::string row_codes(int row) const;

    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool autowrap() const { return autowrap_; }
    int scroll_top() const { return top_; }
    int scroll_bottom() const { return bottom_; }
    // Times the screen scrolled (by a line feed or by wrapping).
    int scrolls() const { return scrolls_; }
    // Device status reports asked for (the cursor position query).
    int status_reports() const { return status_reports_; }
    const std::vector<std::string>& unknown() const { return unknown_; }

private:
    void print(char32_t character);
    void line_feed();
    void control_sequence(char final_byte);
    void select_graphic_rendition();
    void erase_cells(int row, int from, int to);
    void scroll_up();

    int rows_;
    int columns_;
    std::vector<Cell> cells_;
    int row_ = 1;
    int column_ = 1;
    bool wrap_pending_ = false;
    bool autowrap_ = true;
    bool cursor_visible_ = true;
    int top_ = 1;
    int bottom_;
    Colours colours_ = unpainted;
    int scrolls_ = 0;
    int status_reports_ = 0;
    std::vector<std::string> unknown_;

    enum class State { ground, escape, csi, utf8 } state_ = State::ground;
    std::string parameters_;
    char32_t utf8_value_ = 0;
    int utf8_remaining_ = 0;
};

}  // namespace corvamel::test
