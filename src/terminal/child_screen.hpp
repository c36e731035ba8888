// The terminal a child process runs on, as the program emulates it: what the
// child writes is parsed by libvterm into a screen of the child's own (80
// columns, 25 rows or 24 on a terminal of 24; its alternate screen, character
// sets, scroll regions, insert and origin modes, its cursor), and that
// screen is read back as a screen model for the program's renderer. None of
// the child's bytes reach the real terminal, so none of its modes can stay
// behind there.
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

#include <string>
#include <string_view>

#include "console/screen.hpp"

struct VTerm;
struct VTermScreen;
struct VTermState;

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
    static int on_property(int property, void* value, void* self);
    static int on_bell(void* self);
    static void on_output(const char* bytes, std::size_t length, void* self);
    void load(const Screen& start);

    VTerm* terminal_;
    VTermScreen* screen_;
    VTermState* state_;
    Screen start_;
    Colours colours_;
    int rows_;
    bool changed_ = true;
    bool cursor_visible_ = true;
    bool bell_ = false;
    std::string input_;
};

}  // namespace corvamel
