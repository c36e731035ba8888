#include "console/console.hpp"

#include <algorithm>

#include "console/answer_field.hpp"
#include "console/answer_parse.hpp"
#include "console/line_editor.hpp"
#include "console/number_text.hpp"
#include "console/text_cells.hpp"

namespace corvamel {
namespace {

// The reverse of the starting colours {7, 0}, so labels stand out from the numbers and gaps around
// them.
constexpr Colours key_label_colours{0, 7};

// How a character of a soft key's text shows in its label.
std::uint8_t label_symbol(std::uint8_t ch) {
    // Only the label changes: the key still delivers the stored code. Code 13, for example, is
    // drawn as glyph 27, a left arrow, but is read as 13.
    switch (ch) {
    case 13: return 27;
    case 7: return 14;
    case 8: return 254;
    case 9: return 26;
    case 10: return 60;
    case 11: return 127;
    case 12: return 22;
    case 28: return 16;
    case 29: return 17;
    case 30: return 24;
    case 31: return 25;
    default: return ch;
    }
}

// 18 ticks a second, plus one for every 5 seconds, on the PC timer.
double pause_duration(int seconds) {
    // The integer division rounds to the nearest multiple of 5: 2 seconds give 36 + 0 ticks, 3
    // give 54 + 1, and 10 give 180 + 2 = 182 ticks, about 9.996 seconds.
    if (seconds <= 0) return 0;
    const int ticks = 18 * seconds + (seconds + 2) / 5;
    return ticks / 18.2065;
}

}  // namespace

Console::Console(Backend& backend) : backend_(backend) {}

// ---- screen output ----------------------------------------------------

void Console::line_end() {
    screen_.cursor_column = 1;
    // The test is >= because the cursor can also stand on the key line's row; from there too the
    // text scrolls and the cursor ends on the last text row.
    if (screen_.cursor_row >= text_rows)
        screen_.scroll_text_area(colours_), screen_.cursor_row = text_rows;
    else
        ++screen_.cursor_row;
}

void Console::put_character(std::uint8_t ch) {
    // A character written in column 80 leaves the cursor behind the row
    // (column 81); the wrap happens when the next character comes, so a text
    // that ends in column 80 followed by a line end makes one line end.
    if (screen_.cursor_column > screen_columns) line_end();
    screen_.at(screen_.cursor_row, screen_.cursor_column) = Cell{ch, colours_};
    ++screen_.cursor_column;
}

void Console::clear_screen() {
    // The key line's row is handled separately, so a clear also gives it the current colours.
    screen_.blank_text_area(colours_);
    if (key_line_on_)
        draw_key_line();
    else
        screen_.blank_row(key_line_row, colours_);
    screen_.cursor_row = 1;
    screen_.cursor_column = 1;
}

void Console::move_to(int row, int column) {
    // The bottom row can be addressed only while the key line is off, so text placed by move_to
    // cannot overwrite the labels.
    const int last_row = key_line_on_ ? text_rows : key_line_row;
    if (row < 1 || row > last_row || column < 1 || column > screen_columns)
        fatal_error_stop("Illegal function call");
    screen_.cursor_row = row;
    screen_.cursor_column = column;
}

void Console::write_text(std::string_view text) {
    const int left = screen_columns + 1 - screen_.cursor_column;
    if (screen_.cursor_column != 1 && static_cast<int>(text.size()) > left) line_end();
    if (text.empty()) return;
    // A text that fits in the rest of the row makes no line end: its cells
    // at once, as put_character would write them one by one.
    if (screen_.cursor_column + static_cast<long>(text.size()) - 1 <= screen_columns) {
        put_cells(&screen_.at(screen_.cursor_row, screen_.cursor_column), text, colours_);
        screen_.cursor_column += static_cast<int>(text.size());
        return;
    }
    write_wrapping(text);
}

// What put_character makes of the text, character after character: the
// rest of the cursor's row, then a line end before each further row of 80
// (the last one maybe shorter). A line end moves the cursor down to row 24
// and scrolls the text area from there (from row 25 the first one scrolls
// too). All the scrolls are made at once, and only the rows of the text
// that are still on the screen after them are written: a text of many rows
// costs what its last 24 cost. The rows it moves down onto before the
// first scroll are covered whole, so it does not matter that they are
// written after the scroll instead of before it.
void Console::write_wrapping(std::string_view text) {
    const int row = screen_.cursor_row;
    const int column = screen_.cursor_column;
    const std::size_t first =
        column <= screen_columns ? std::min<std::size_t>(text.size(), screen_columns + 1 - column) : 0;
    put_cells(&screen_.at(row, column <= screen_columns ? column : screen_columns), text.substr(0, first), colours_);
    text.remove_prefix(first);
    if (text.empty()) {
        screen_.cursor_column = column + static_cast<int>(first);
        return;
    }
    const std::size_t rows = (text.size() + screen_columns - 1) / screen_columns;  // one line end each
    const std::size_t downs = row < text_rows ? std::min<std::size_t>(rows, text_rows - row) : 0;
    const int last_row = row < text_rows ? row + static_cast<int>(downs) : text_rows;
    screen_.scroll_text_area(colours_, rows - downs);
    // Row k of the text (1 to rows) ends up on last_row - (rows - k).
    const std::size_t first_shown = rows > static_cast<std::size_t>(last_row) ? rows - last_row + 1 : 1;
    for (std::size_t k = first_shown; k <= rows; ++k) {
        const std::string_view piece = text.substr((k - 1) * screen_columns, screen_columns);
        put_cells(&screen_.at(last_row - static_cast<int>(rows - k), 1), piece, colours_);
    }
    screen_.cursor_row = last_row;
    screen_.cursor_column = 1 + static_cast<int>(text.size() - (rows - 1) * screen_columns);
}

void Console::write_line(std::string_view text) {
    write_text(text);
    line_end();
}

void Console::write_number(int value) { write_text(number_text(value)); }
void Console::write_number(float value) { write_text(number_text(value)); }

void Console::tab_to(int column) {
    // Columns beyond the row wrap round: 85 becomes 5, while 160 becomes 0 and is then raised to
    // 1.
    if (column > screen_columns) column %= screen_columns;
    if (column < 1) column = 1;
    if (screen_.cursor_column > column) line_end();
    // Blanks up to a column of this row: no line end comes between.
    if (screen_.cursor_column < column) {
        std::fill_n(&screen_.at(screen_.cursor_row, screen_.cursor_column), column - screen_.cursor_column,
                    Cell{' ', colours_});
        screen_.cursor_column = column;
    }
}

void Console::write_spaces(int count) {
    if (count < 0) count = 0;
    // Going through tab_to means that the blanks do not simply run on over the row's end: from
    // column 75, a count of 10 gives 85, thus column 5, so a line end comes first and 4 blanks
    // follow.
    tab_to(screen_.cursor_column + count);
}

void Console::set_colours(int foreground, int background) {
    // The masks keep the foreground in 0-15 and the background in 0-7, so 23 as foreground becomes
    // 7. Cells already written keep their colours.
    colours_ = Colours{static_cast<std::uint8_t>(foreground & 15), static_cast<std::uint8_t>(background & 7)};
}

// ---- soft keys ------------------------------------------------------------

void Console::draw_key_line() {
    int column = 1;
    for (int key = 1; key <= 10; ++key) {
        for (char c : std::to_string(key))
            screen_.at(key_line_row, column++) = Cell{static_cast<std::uint8_t>(c), colours_};
        const std::string& text = soft_keys_[static_cast<std::size_t>(key - 1)];
        // Key 10 has a two-digit number, so its label is one cell shorter. Each key then takes 8
        // columns (1 + 6 + 1 or 2 + 5 + 1), and ten keys fill exactly 80; a wider label would run
        // past the row.
        const int width = key == 10 ? 5 : 6;
        for (int i = 0; i < width; ++i) {
            // A key without text gets blanks in the text colours, so no empty label bar shows.
            if (text.empty()) {
                screen_.at(key_line_row, column++) = Cell{' ', colours_};
                continue;
            }
            const std::uint8_t ch = i < static_cast<int>(text.size())
                                        ? label_symbol(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]))
                                        : ' ';
            screen_.at(key_line_row, column++) = Cell{ch, key_label_colours};
        }
        screen_.at(key_line_row, column++) = Cell{' ', colours_};
    }
}

void Console::define_soft_key(int key, std::string_view text) {
    if (key < 1 || key > 10) fatal_error_stop("Illegal function call");
    // Up to 15 characters are kept and delivered, though the label shows only the first 6, or 5
    // for key 10.
    soft_keys_[static_cast<std::size_t>(key - 1)] = std::string(text.substr(0, 15));
    if (key_line_on_) draw_key_line();
}

void Console::show_soft_keys(bool on) {
    if (on == key_line_on_) return;
    key_line_on_ = on;
    if (on)
        draw_key_line();
    else
        screen_.blank_row(key_line_row, colours_);
}

// ---- keyboard -------------------------------------------------------------

Key Console::next_key() {
    if (!owed_.empty()) {
        const auto ch = static_cast<std::uint8_t>(owed_.front());
        owed_.erase(0, 1);
        return Key::character(ch);
    }
    if (taken_) {
        const Key key = *taken_;
        taken_.reset();
        return key;
    }
    return *backend_.wait_key(std::nullopt);
}

bool Console::key_arrives_within(double seconds) {
    if (!owed_.empty() || taken_) return true;
    // A key there already (typed ahead, or the next of a script's) ends the
    // wait before the clock is read.
    std::optional<Key> key = backend_.key_ready();
    if (!key && seconds > 0) key = backend_.wait_key(backend_.monotonic_seconds() + seconds);
    if (!key) return false;
    taken_ = key;
    return true;
}

void Console::discard_key() {
    if (!key_waiting()) return;
    if (!owed_.empty())
        owed_.clear();
    else
        taken_.reset();
}

bool Console::key_waiting() { return key_arrives_within(0); }

std::string Console::read_key() {
    screen_.cursor_visible = false;
    backend_.present(screen_, Backend::Moment::wait);
    const Key key = next_key();
    if (key.has_character()) return std::string(1, static_cast<char>(key.ch));
    if (key.special == Special::function) {
        const std::string& text = soft_keys_[key.function_number - 1u];
        if (!text.empty()) {
            owed_.insert(0, text, 1);
            return std::string(1, text.front());
        }
    }
    return std::string(1, '\0');
}

void Console::pause(int seconds) {
    screen_.cursor_visible = false;
    backend_.present(screen_, Backend::Moment::wait);
    key_arrives_within(pause_duration(seconds));
}

std::string Console::edit_answer() {
    if (screen_.cursor_column > screen_columns) line_end();
    AnswerField field(screen_, colours_);
    LineEditor editor;
    screen_.cursor_visible = true;
    for (;;) {
        const Key key = next_key();
        if (key.special == Special::function) {
            const std::string& text = soft_keys_[key.function_number - 1u];
            owed_.insert(0, text);
            continue;
        }
        switch (editor.handle(key)) {
        case LineEditor::Outcome::edited:
            field.show(editor.text(), editor.cursor());
            break;
        case LineEditor::Outcome::refused:
            backend_.bell();
            break;
        case LineEditor::Outcome::toggle_key_line:
            show_soft_keys(!key_line_on_);
            break;
        case LineEditor::Outcome::break_off:
            break_off_answer(field.position(editor.text().size()));
        case LineEditor::Outcome::done:
            // The cursor goes to column 1 of the row below the answer.
            screen_.cursor_row = field.last_row(editor.text().size());
            screen_.cursor_visible = false;
            line_end();
            return editor.text();
        }
        backend_.present(screen_, Backend::Moment::echo);
    }
}

void Console::break_off_answer(ScreenPosition behind_text) {
    screen_.cursor_row = behind_text.row;
    screen_.cursor_column = behind_text.column;
    screen_.cursor_visible = false;
    write_text("*Break*");
    owed_.clear();
    taken_.reset();
    backend_.flush_input();
    throw ProgramBreak{};
}

std::string Console::read_line() {
    for (;;) {
        write_text("? ");
        screen_.cursor_visible = true;
        backend_.present(screen_, Backend::Moment::wait);
        const std::string line = edit_answer();
        if (auto answer = parse_text_answer(line)) return *answer;
        // edit_answer has already moved to a fresh row, so this leaves one blank row above the
        // message.
        line_end();
        write_text("Redo from start");
        line_end();
    }
}

std::int16_t Console::read_line_number() {
    for (;;) {
        write_text("? ");
        screen_.cursor_visible = true;
        backend_.present(screen_, Backend::Moment::wait);
        const std::string line = edit_answer();
        const NumberAnswer answer = parse_number_answer(line);
        if (answer.verdict == NumberVerdict::accepted) return answer.value;
        if (answer.verdict == NumberVerdict::overflow) {
            line_end();
            write_text("Overflow");
        }
        // After an overflow this ends the "Overflow" row; for other rejected answers it makes the
        // blank row above the message.
        line_end();
        write_text("Redo from start");
        line_end();
    }
}

// ---- program end ----------------------------------------------------------

void Console::fatal_error_stop(const std::string& message, SourceLocation where) {
    throw FatalError(message, where);
}

void Console::report_break() {
    screen_.cursor_visible = false;
    if (!backend_.is_screen()) return;
    line_end();
    write_text("Press any key to return to system");
    // A short delay, so that a key still held down is not taken as the answer:
    // keys that come during it, a repeating one included, do not end it.
    backend_.present(screen_, Backend::Moment::wait);
    const double delay_end = backend_.monotonic_seconds() + 0.25;
    while (backend_.wait_key(delay_end)) {
    }
    owed_.clear();
    taken_.reset();
    backend_.flush_input();
    backend_.wait_key(std::nullopt);
    backend_.flush_input();
    line_end();
}

void Console::report_fatal(const FatalError& error) {
    line_end();
    write_text(std::string(error.what()) + " in module CORVAMEL at address " + error.location());
    line_end();
    // Adds the key prompt below a blank row; without a screen the message alone is written.
    report_break();
}

}  // namespace corvamel
