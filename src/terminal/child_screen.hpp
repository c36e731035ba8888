// The terminal a child process runs on, as the program emulates it: what the
// child writes is parsed by libvterm's parser and terminal state (character
// sets, scroll regions, insert and origin modes, the cursor, the pen) into
// a screen of the child's own, 80 columns by 25 rows (24 on a terminal of
// 24), with its alternate screen, kept here as cells of the screen model so
// that the program's renderer draws it. None of the child's bytes reach the
// real terminal, so none of its modes can stay behind there.
//
// The cells are kept here rather than in libvterm's screen layer, which
// moves every row of the screen at each line feed on the last row: a flood
// of short lines spent two thirds of its time there. Here the rows are
// found through a table of row numbers, and a scroll of whole rows turns
// the table.
//
// The child's screen starts as the program's picture, the cursor where the
// model has it, so that what the child writes lands among what the program
// drew. Its default colours are the program's current ones: text the child
// writes without colours looks like the program's own. Its colours come back
// as the 16 PC colours (256-colour and 24-bit ones as the nearest of them,
// bold as the bright form), its characters as code page 437 (cp437_nearest).
//
// Keys typed on the real terminal are handed over as bytes; the special keys
// among them (arrows, Home, End, F1-F12 ... in the forms of every common
// terminal, child_keys.hpp) are sent the way the child's own modes ask for
// (application cursor keys), the rest as they came. What the emulator
// answers the child (a cursor position report, device attributes) goes the
// same way, to the child's input.
//
// Rows and columns are 1-based, as in the screen model.
#pragma once

#include <vterm.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"

namespace corvamel {

class ChildScreen {
public:
    // `start`: the program's picture; `colours`: the program's current colours.
    ChildScreen(const Screen& start, Colours colours, int rows);
    ~ChildScreen();
    ChildScreen(const ChildScreen&) = delete;
    ChildScreen& operator=(const ChildScreen&) = delete;

    int rows() const { return rows_; }

    // What the child wrote.
    void write(std::string_view bytes);
    // What was typed on the real terminal, for the child.
    void type(std::string_view bytes);
    // The bytes owed to the child's input: typed keys and the emulator's
    // answers, in order; taken once.
    std::string take_input();

    // The terminal's rows become `rows` (24 or 25).
    void resize(int rows);

    // Whether anything happened since the last picture that may change it.
    bool changed() const { return changed_; }
    // The child's screen as a model: its cells and cursor on the first
    // `rows()` rows, the start picture's cells below (row 25 on a terminal
    // of 24 rows) and its counters.
    Screen picture();
    // The child rang the bell since last asked.
    bool take_bell();

private:
    struct Buffer {
        std::vector<Cell> cells;  // rows x 80, in storage order
        std::vector<int> order;   // the storage row of each row on the screen
    };
    Cell* row(int row) { return &buffers_[active_].cells[static_cast<std::size_t>(buffers_[active_].order[row]) * screen_columns]; }
    void blank(Buffer& buffer, int rows);
    void fill(int start_row, int end_row, int start_column, int end_column, Cell cell);
    void update_pen();
    void load(const Screen& start);

    // libvterm's state callbacks.
    static int on_glyph(VTermGlyphInfo* info, VTermPos position, void* self);
    static int on_cursor(VTermPos position, VTermPos old_position, int visible, void* self);
    static int on_scroll(VTermRect rect, int downward, int rightward, void* self);
    static int on_move(VTermRect destination, VTermRect source, void* self);
    static int on_erase(VTermRect rect, int selective, void* self);
    static int on_pen(VTermAttr attribute, VTermValue* value, void* self);
    static int on_property(VTermProp property, VTermValue* value, void* self);
    static int on_bell(void* self);
    static int on_resize(int rows, int columns, VTermPos* delta, void* self);
    static void on_output(const char* bytes, std::size_t length, void* self);

    VTerm* terminal_;
    VTermState* state_;
    Screen start_;
    Colours colours_;
    int rows_;
    Buffer buffers_[2];  // the normal screen and the alternate one
    int active_ = 0;
    // The pen: its colours as libvterm has them, and as cells get them.
    VTermColor pen_foreground_{};
    VTermColor pen_background_{};
    bool pen_bold_ = false;
    bool pen_reverse_ = false;
    Colours pen_colours_;
    Colours erase_colours_;
    bool changed_ = true;
    bool cursor_visible_ = true;
    bool bell_ = false;
    std::string input_;
};

}  // namespace corvamel
