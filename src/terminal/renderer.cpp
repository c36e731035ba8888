#include "terminal/renderer.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/cp437.hpp"
#include "terminal/vga_colours.hpp"

namespace corvamel {
namespace {

// The ANSI number of a PC colour's dark form (the bright half is chosen by
// the SGR number).
int ansi_index(int pc) { return swap_red_and_blue(pc & 7); }

void append_number(std::string& out, int value) { out += std::to_string(value); }

// PC 6 as a foreground (selector 38) gives 38;2;170;85;0.
void append_rgb(std::string& out, int selector, int pc) {
    const std::uint32_t rgb = vga_rgb[static_cast<std::size_t>(pc & 15)];
    out += std::to_string(selector);
    out += ";2;";
    append_number(out, static_cast<int>((rgb >> 16) & 0xff));
    out += ';';
    append_number(out, static_cast<int>((rgb >> 8) & 0xff));
    out += ';';
    append_number(out, static_cast<int>(rgb & 0xff));
}

// Without truecolor the bright half starts at 90: PC 4 is 31, PC 12 is 91.
void append_foreground(std::string& out, int pc, bool truecolor) {
    if (truecolor)
        append_rgb(out, 38, pc);
    else
        append_number(out, (pc & 8 ? 90 : 30) + ansi_index(pc));
}

// The program's own backgrounds are 0-7; a child's screen may also have the
// bright ones, 8-15 (100-107).
void append_background(std::string& out, int pc, bool truecolor) {
    if (truecolor)
        append_rgb(out, 48, pc);
    else
        append_number(out, (pc & 8 ? 100 : 40) + ansi_index(pc));
}

std::string_view glyph(const Cell& cell) {
    // Code 0 is written as a space: a raw NUL would neither overwrite the cell nor move the
    // cursor.
    return cell.ch == 0 ? std::string_view(" ") : cp437_utf8(cell.ch);
}

// Rows and columns count from 1, so row 2, column 1 is index 80.
std::size_t cell_index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * screen_columns + (column - 1));
}

// Writes one frame into `out`, keeping `state` in step with every byte.
class FrameWriter {
public:
    FrameWriter(std::string& out, TerminalState& state, const Screen& wanted, const RenderOptions& options)
        : out_(out), state_(state), wanted_(wanted), options_(options) {}

    void set_colours(Colours colours) {
        // Unknown colours equal no cell's, so the first cell after a reset gets full codes.
        if (state_.colours == colours) return;
        out_ += "\x1b[";
        if (!state_.colours) {
            // The leading 0 clears attributes, such as reverse, that may have been left on.
            out_ += "0;";
            append_foreground(out_, colours.foreground, options_.truecolor);
            out_ += ';';
            append_background(out_, colours.background, options_.truecolor);
        } else {
            const bool foreground = state_.colours->foreground != colours.foreground;
            const bool background = state_.colours->background != colours.background;
            if (foreground) append_foreground(out_, colours.foreground, options_.truecolor);
            if (foreground && background) out_ += ';';
            if (background) append_background(out_, colours.background, options_.truecolor);
        }
        out_ += 'm';
        state_.colours = colours;
    }

    void set_scroll_region() {
        out_ += "\x1b[1;24r";  // also homes the cursor
        state_.scroll_region_set = true;
        state_.cursor_row = 1;
        state_.cursor_column = 1;
    }

    void move_to(int row, int column) {
        if (state_.cursor_row == row && state_.cursor_column == column) return;
        out_ += cheapest_move(row, column);
        state_.cursor_row = row;
        state_.cursor_column = column;
    }

    void put(int row, int column) {
        const Cell& cell = wanted_.at(row, column);
        move_to(row, column);
        set_colours(cell.colours);
        out_ += glyph(cell);
        // With autowrap off the cursor stays on column 80 (or passes it on a
        // wider terminal): either way, unknown.
        state_.cursor_column = column == screen_columns ? 0 : column + 1;
    }

    // A line feed on the bottom row of the scroll region scrolls it by one and leaves the cursor
    // on that row, so the column does not matter and the recorded row stays right.
    void scroll_text_area(int times) {
        if (state_.cursor_row != text_rows) move_to(text_rows, 1);
        out_.append(static_cast<std::size_t>(times), '\n');
    }

    // Cells on the terminal that already show what the model wants and so
    // may be written again to move the cursor across them.
    std::array<bool, screen_rows * screen_columns> rewritable{};

private:
    // Parameters equal to 1 are left out where the default allows: ESC [ H for the corner, ESC [ 5
    // H for row 5, column 1.
    std::string cursor_position(int row, int column) const {
        std::string move = "\x1b[";
        if (row != 1 || column != 1) append_number(move, row);
        if (column != 1) {
            move += ';';
            append_number(move, column);
        }
        move += 'H';
        return move;
    }

    // A carriage return, then the moves given. Appended piece by piece: GCC 12
    // takes `"\r" + std::string(...)` for a copy that may overlap itself and
    // warns (-Wrestrict) at -O2 and above.
    static std::string return_then(std::string_view first, std::string_view second = {}) {
        std::string move(1, '\r');
        move += first;
        move += second;
        return move;
    }

    static std::string forward(int count) {
        // A count of 0 has to give no bytes, since terminals take ESC [ 0 C as a move by one.
        if (count == 0) return {};
        std::string move = "\x1b[";
        if (count != 1) append_number(move, count);
        move += 'C';
        return move;
    }

    // Moving right by writing the cells in between again: only while they
    // show what they should and have the current colours.
    std::optional<std::string> rewrite(int row, int from, int to) const {
        // Each cell costs at least one byte and the longest forward move, ESC [ 79 C, five, so a
        // wide gap cannot win.
        if (to - from > 8) return std::nullopt;
        std::string bytes;
        for (int column = from; column < to; ++column) {
            const Cell& cell = wanted_.at(row, column);
            if (!rewritable[cell_index(row, column)] || state_.colours != cell.colours) return std::nullopt;
            bytes += glyph(cell);
        }
        return bytes;
    }

    std::string move_right(int row, int from, int to) const {
        std::string best = forward(to - from);
        // Two ASCII cells cost 2 bytes against 4 for ESC [ 2 C; on a tie the forward move stays.
        if (std::optional<std::string> bytes = rewrite(row, from, to); bytes && bytes->size() < best.size())
            best = *bytes;
        return best;
    }

    std::string cheapest_move(int row, int column) const {
        std::string best = cursor_position(row, column);
        auto consider = [&best](std::string candidate) {
            if (candidate.size() < best.size()) best = std::move(candidate);
        };
        const int from_row = state_.cursor_row;
        const int from_column = state_.cursor_column;
        if (from_row == row) {
            if (from_column != 0 && from_column < column) consider(move_right(row, from_column, column));
            if (from_column != 0 && from_column > column && from_column - column <= 3)
                consider(std::string(static_cast<std::size_t>(from_column - column), '\b'));
            consider(return_then(move_right(row, 1, column)));
        } else if (from_row != 0 && row > from_row && row <= text_rows && state_.scroll_region_set) {
            // Line feeds below row 24 never reach the bottom of the scroll region.
            std::string down(static_cast<std::size_t>(row - from_row), '\n');
            if (from_column == column)
                consider(down);
            else
                consider(return_then(down, forward(column - 1)));
        }
        return best;
    }

    std::string& out_;
    TerminalState& state_;
    const Screen& wanted_;
    const RenderOptions& options_;
};

}  // namespace

std::string frame(const Screen& shown, const Screen& wanted, TerminalState& state, const RenderOptions& options) {
    std::string out;
    FrameWriter writer(out, state, wanted, options);
    const int rows = std::clamp(options.rows, 1, screen_rows);
    std::array<bool, screen_rows * screen_columns> dirty{};

    const bool cleared = wanted.clear_count != state.clear_count;
    if (!state.contents_known) {
        // Paint everything. The erase only blanks what lies beyond our 80x25
        // on a larger terminal; every cell of ours is written explicitly.
        out += "\x1b[0m\x1b[2J";
        state.colours.reset();
        writer.set_scroll_region();
        dirty.fill(true);
    } else {
        if (!state.scroll_region_set) writer.set_scroll_region();
        Screen base = shown;
        std::uint64_t scrolls = wanted.scroll_count - state.scroll_count;
        if (cleared || wanted.scroll_count < state.scroll_count) scrolls = 0;
        const int times = static_cast<int>(std::min<std::uint64_t>(scrolls, text_rows));
        if (times > 0) {
            writer.scroll_text_area(times);
            for (int i = 0; i < times; ++i) base.scroll_text_area(Colours{});
            // The rows the scroll brought in hold whatever the terminal chose.
            for (int row = text_rows - times + 1; row <= text_rows; ++row)
                for (int column = 1; column <= screen_columns; ++column) dirty[cell_index(row, column)] = true;
        }
        for (int row = 1; row <= rows; ++row) {
            for (int column = 1; column <= screen_columns; ++column) {
                const std::size_t index = cell_index(row, column);
                if (!(base.at(row, column) == wanted.at(row, column))) dirty[index] = true;
                writer.rewritable[index] = !dirty[index];
            }
        }
    }

    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= screen_columns; ++column)
            if (dirty[cell_index(row, column)]) writer.put(row, column);

    if (wanted.cursor_visible) {
        writer.move_to(std::clamp(wanted.cursor_row, 1, rows), std::clamp(wanted.cursor_column, 1, screen_columns));
        if (state.cursor_visible != true) out += "\x1b[?25h";
        state.cursor_visible = true;
    } else {
        if (state.cursor_visible != false) out += "\x1b[?25l";
        state.cursor_visible = false;
    }

    state.contents_known = true;
    state.scroll_count = wanted.scroll_count;
    state.clear_count = wanted.clear_count;
    return out;
}

}  // namespace corvamel
