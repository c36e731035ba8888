// The terminal the user runs the program in: raw mode, the alternate screen,
// frames drawn by difference (renderer.hpp), keys decoded from what
// terminals send (key_decoder.hpp), and the terminal given back as it was on
// every way out: normal end, fatal stop, exception, exit(), the stop signals
// (the next wait or frame throws TerminalLost with 128 + the signal), a
// crash, and a terminal that went away (TerminalLost, never a spin).
//
// The picture is drawn at the top left. A terminal of exactly 24 rows runs
// without the key line row; a smaller one (or one under 80 columns) shows a
// notice and waits until it is enlarged, keys typed meanwhile staying queued.
#pragma once

#include <termios.h>

#include <optional>
#include <string_view>

#include "console/backend.hpp"
#include "core/unique_fd.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"

namespace corvamel {

class TerminalBackend : public Backend {
public:
    // Output to standard output; keys from standard input when it is a
    // terminal, else from /dev/tty.
    TerminalBackend();
    TerminalBackend(int input_fd, int output_fd);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> wait_key(std::optional<double> deadline) override;
    void flush_input() override;
    void bell() override;
    double monotonic_seconds() override;
    float time_of_day() override;
    bool is_screen() const override { return true; }
    // The child gets the terminal in the state it was in before the program
    // started (cooked), with the scroll region reset, autowrap on and the
    // cursor shown where the model has it. Ctrl+C and Ctrl+\ now reach the
    // program as signals: the caller ignores them while the child runs
    // (InterruptsIgnored).
    bool hand_over_terminal() override;
    // Raw again; asks the terminal where the child left the cursor (row and
    // column, clamped to the screen) and gives up after a quarter second.
    std::optional<std::pair<int, int>> take_back_terminal() override;
    void finish(const Screen& screen) override;

    // Working frames closer together than this are skipped (the latest
    // model is drawn at the next frame that is not skipped, or the next wait).
    static constexpr double working_frame_interval = 0.040;
    // How long the terminal may take to answer the cursor query.
    static constexpr double cursor_query_timeout = 0.250;

private:
    // Keys from `opened_input` (owned), or standard input when it is empty.
    TerminalBackend(UniqueFd opened_input, int output_fd);
    void start();
    void enter();
    void leave();
    void raw_mode();
    void read_size();
    bool fits() const;
    // Draws `screen`; on a terminal too small for it, waits for a larger one first.
    void draw(const Screen& screen);
    void wait_for_room();
    // Acts on what the signal handlers noted; throws TerminalLost for a stop signal.
    void handle_signals();
    // Waits for input until `deadline` (monotonic seconds; none: for ever)
    // and decodes what came. Throws TerminalLost when the terminal is gone.
    void read_input(std::optional<double> deadline);
    void write_all(std::string_view bytes);

    // The terminal opened for the keys when standard input is not it
    // (before input_fd_, which is initialised from it).
    UniqueFd opened_input_;
    int input_fd_;
    int output_fd_;
    bool input_is_terminal_ = false;
    bool input_ended_ = false;  // only for input that is not a terminal
    termios saved_{};
    bool entered_ = false;
    bool lost_ = false;
    bool finished_ = false;

    KeyDecoder decoder_{KeyDecoder::Input::terminal};
    TerminalState state_;
    RenderOptions options_;
    Screen shown_;           // what the terminal was last given
    Screen wanted_;          // the latest model presented (drawn or skipped)
    bool wanted_drawn_ = true;
    double last_frame_time_ = -1;
    bool last_frame_working_ = false;
    int rows_ = screen_rows;
    int columns_ = screen_columns;
};

}  // namespace corvamel
