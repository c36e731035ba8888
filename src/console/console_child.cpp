// The console's side of running a child process: the back end runs it
// (Backend::run_child), and what the child leaves becomes content of the
// model, either the child's own screen or its output put onto the model.
#include <algorithm>
#include <cassert>

#include "console/child_output.hpp"
#include "console/console.hpp"

namespace corvamel {

ChildExit Console::run_child(const std::vector<std::string>& argv) {
    // The terminal must show what the program drew before the child writes under it.
    show_progress();
    ChildOutput output(*this);
    const Backend::ChildRun run =
        backend_.run_child(argv, screen_, colours_, [&output](std::string_view bytes) { output.feed(bytes); });
    if (run.exit.start_error() != 0) return run.exit;
    if (run.screen) {
        take_child_screen(*run.screen);
    } else {
        output.finish();
        bring_cursor_into_text_area();
    }
    return run.exit;
}

void Console::take_child_screen(const Screen& screen) {
    for (int row = 1; row <= screen_rows; ++row)
        std::copy_n(&screen.at(row, 1), screen_columns, &screen_.at(row, 1));
    if (key_line_on_) draw_key_line();
    screen_.cursor_row = std::clamp(screen.cursor_row, 1, screen_rows);
    screen_.cursor_column = std::clamp(screen.cursor_column, 1, screen_columns);
    bring_cursor_into_text_area();
}

void Console::move_child_cursor(int column) {
    assert(column >= 1 && column <= screen_columns);
    screen_.cursor_column = column;
}

void Console::bring_cursor_into_text_area() {
    if (screen_.cursor_row != key_line_row) return;
    screen_.cursor_row = text_rows;
    line_end();
}

}  // namespace corvamel
