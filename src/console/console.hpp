// The text console services every screen is built from: writing at the
// cursor, typed answers and single keys, pauses, soft keys and the key line,
// and the ends of the program. The console keeps the model (screen.hpp) and
// talks to the world only through a Backend, so every screen runs headless
// in tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/backend.hpp"
#include "core/fatal.hpp"
#include "console/keys.hpp"
#include "console/screen.hpp"

namespace corvamel {

struct ScreenPosition;

class Console {
public:
    explicit Console(Backend& backend);

    // Screen output.
    void clear_screen();
    void move_to(int row, int column);  // "Illegal function call" outside the screen
    void write_text(std::string_view text);
    void write_line(std::string_view text = {});
    void write_number(int value);    // a 16-bit integer's number text
    void write_number(float value);  // a single-precision real's number text
    void tab_to(int column);
    void write_spaces(int count);
    void set_colours(int foreground, int background);

    // Keyboard.
    std::string read_line();                 // the text form
    std::int16_t read_line_number();         // the number form
    std::string read_key();                  // one character; code 0 for a key without one
    void pause(int seconds);
    // True when a key (or a soft key's owed character) is waiting to be read.
    bool key_waiting();
    // Takes the waiting key and throws it away, a soft key's text with it.
    void discard_key();

    // Soft keys.
    void define_soft_key(int key, std::string_view text);
    void show_soft_keys(bool on);

    // A fatal stop: unwinds to main, which closes the files.
    [[noreturn]] void fatal_error_stop(const std::string& message,
                                       SourceLocation where = SourceLocation::current());
    // Writes the report of a fatal stop and, on a screen, waits for a key.
    // Called by main for every FatalError, wherever it was thrown.
    void report_fatal(const FatalError& error);
    // Writes the end of a Ctrl+C break ("Press any key...", one key).
    void report_break();

    // Clocks, through the back end.
    float time_of_day() { return backend_.time_of_day(); }
    double monotonic_seconds() { return backend_.monotonic_seconds(); }

    // Shows what was drawn while working (a progress line during a long job).
    void show_progress() { backend_.present(screen_, Backend::Moment::working); }

    const Screen& screen() const { return screen_; }

    // Makes a line end at the cursor: next row, or a scroll on row 24.
    void line_end();

    // Runs a child process (Backend::run_child) once what was drawn is
    // shown. What it leaves on the screen stays there, as content that
    // scrolls with the text area, until the next clear_screen: on a
    // terminal the child's screen, emulated, becomes the model (its cells,
    // the key line drawn again over row 25 while it is shown, and its
    // cursor); elsewhere what the child writes is put onto the model as a
    // plain terminal would show it (console/child_output.hpp). A cursor the
    // child left on row 25 then gets a line end: row 24, the text area
    // scrolled. A child that could not be started changes nothing.
    ChildExit run_child(const std::vector<std::string>& argv);

private:
    friend class ChildOutput;

    // The child's screen becomes the model.
    void take_child_screen(const Screen& screen);
    // A character at the cursor in the current colours; behind column 80 a
    // line end comes first.
    void write_child_character(std::uint8_t code) { put_character(code); }
    // Moves the cursor on its row (column 1-80), as a carriage return, a
    // backspace or a tab of the child does.
    void move_child_cursor(int column);
    void bring_cursor_into_text_area();

    void put_character(std::uint8_t ch);
    // A text that does not fit in the rest of the cursor's row, by the
    // wrapping rule of put_character, at a cost that does not grow with
    // the rows it scrolls away.
    void write_wrapping(std::string_view text);
    void draw_key_line();
    // Takes the next key: owed soft-key characters first, then the key a
    // wait took, then the back end (waiting for ever).
    Key next_key();
    // Waits up to `seconds` for a key; a key that arrives is kept in taken_
    // for the next read.
    bool key_arrives_within(double seconds);
    std::string edit_answer();  // steps 1-3 of read_line: returns the typed line
    // Ctrl+C in an answer: "*Break*" right behind the typed text.
    [[noreturn]] void break_off_answer(ScreenPosition behind_text);

    Backend& backend_;
    Screen screen_;
    Colours colours_{7, 0};
    bool key_line_on_ = false;
    std::array<std::string, 10> soft_keys_{};
    std::string owed_;          // characters a soft key still has to deliver, the next first
    std::optional<Key> taken_;  // a key a wait took from the back end, not yet read
};

}  // namespace corvamel
