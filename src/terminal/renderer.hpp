// Computes the bytes that take a terminal from the picture it shows to the
// one the model wants: equal cells are skipped, the cursor takes the
// cheapest way, colours are set only when they change, and a scroll of the
// text area is done with the terminal's own scroll (rows 1-24 as its scroll
// region, a line feed on row 24). Nothing but these frames reaches the
// terminal (a child process's screen is drawn through them too), so what
// the terminal shows is always known, cell by cell.
//
// Policy for the bottom-right cell: autowrap is kept off while the program
// runs (the back end sends `ESC [?7l`), so writing any cell never scrolls;
// after writing column 80 the cursor column counts as unknown. Every cell is
// painted with its own character and colours; nothing relies on an erase
// filling cells with the current background.
//
// Rows and columns are 1-based as on the screen; row 25 is the key line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/screen.hpp"

namespace corvamel {

struct RenderOptions {
    // Exact VGA colours with 24-bit SGR (COLORTERM=truecolor or 24bit).
    bool truecolor = false;
    // The rows drawn: 25, or 24 on a terminal of exactly 24 rows (the key
    // line row is left out).
    int rows = screen_rows;
};

// What the terminal is believed to show, besides its cells (the caller keeps
// those as the last Screen drawn). A resize or a stop and continue makes it
// unknown.
struct TerminalState {
    // False: the contents are unknown and the next frame paints everything.
    bool contents_known = false;
    bool scroll_region_set = false;
    int cursor_row = 0;     // 0: unknown
    int cursor_column = 0;  // 0: unknown
    std::optional<Colours> colours;  // the current SGR colours
    std::optional<bool> cursor_visible;
    // The model's counters at the last frame.
    std::uint64_t scroll_count = 0;
    std::uint64_t clear_count = 0;

    // Nothing about the terminal is known (start, resize, continue).
    void forget() { *this = TerminalState{}; }
};

// The bytes that take the terminal from `shown` (ignored while the contents
// are unknown) to `wanted`, updating `state`. The caller then takes `wanted`
// as the new `shown`.
std::string frame(const Screen& shown, const Screen& wanted, TerminalState& state,
                  const RenderOptions& options = {});

}  // namespace corvamel
