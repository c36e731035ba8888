// Bytes sent to the terminal for the main menu: its first draw on a
// terminal whose contents are unknown, a frame of the unchanged menu, the
// same menu drawn again from scratch after a clear (as the menu loop does
// after every function), and the menu with one line of text added (the
// "Option Not Available" row).
// The counts are reported as counters beside the naive count, every cell
// painted with its own cursor move and colours.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/run_program.hpp"
#include "console/cp437.hpp"
#include "terminal/renderer.hpp"
#include "support/scripted_backend.hpp"
#include "support/fixtures.hpp"

namespace corvamel::bench {
namespace {

// Keeps every screen the program shows while it waits.
class CapturingBackend : public ScriptedBackend {
public:
    void present(const Screen& screen, Moment moment) override {
        if (moment == Moment::wait) shown.push_back(screen);
        ScriptedBackend::present(screen, moment);
    }
    std::vector<Screen> shown;
};

// The menu as it waits for its first answer: the second screen shown,
// after the start-up picture.
Screen main_menu_screen() {
    ScratchFolder folder;
    CapturingBackend backend;
    backend.type(" 7<enter>y");
    RunSettings settings;
    settings.folder = folder.path();
    settings.report_to_stderr = false;
    run_program(backend, settings);
    return backend.shown.at(1);
}

std::size_t naive_bytes(const Screen& screen) {
    std::size_t bytes = 0;
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& cell = screen.at(row, column);
            bytes += ("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H").size();
            bytes += ("\x1b[0;" + sgr_colours(cell.colours, false) + "m").size();
            bytes += cp437_utf8(cell.ch).size();
        }
    return bytes;
}

void BM_terminal_bytes(benchmark::State& state) {
    const Screen menu = main_menu_screen();
    Screen with_line = menu;
    const std::string message = "Option Not Available";
    for (std::size_t i = 0; i < message.size(); ++i)
        with_line.at(20, 23 + static_cast<int>(i)).ch = static_cast<std::uint8_t>(message[i]);

    Screen redrawn = menu;
    ++redrawn.clear_count;

    std::size_t first = 0, unchanged = 0, after_clear = 0, one_line = 0;
    for (auto _ : state) {
        TerminalState terminal;
        first = frame(Screen{}, menu, terminal).size();
        unchanged = frame(menu, menu, terminal).size();
        after_clear = frame(menu, redrawn, terminal).size();
        one_line = frame(redrawn, with_line, terminal).size();
        benchmark::ClobberMemory();
    }
    state.counters["first_draw"] = static_cast<double>(first);
    state.counters["unchanged"] = static_cast<double>(unchanged);
    state.counters["redrawn_after_clear"] = static_cast<double>(after_clear);
    state.counters["one_line"] = static_cast<double>(one_line);
    state.counters["naive"] = static_cast<double>(naive_bytes(menu));
}
BENCHMARK(BM_terminal_bytes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvamel::bench
