// The terminal the user runs the program in: raw mode, the alternate screen,
// frames drawn by difference (renderer.hpp), keys decoded from what
// terminals send (key_decoder.hpp), and the terminal given back as it was on
// every way out: normal end, fatal stop, exception, exit(), the stop signals
// (the next wait or frame throws TerminalLost with 128 + the signal), a
// crash, and a terminal that went away (TerminalLost, never a spin).
//
// The picture is drawn at the top left. A terminal of exactly 24 rows runs
// without the key line row; a smaller one (or one under 80 columns) shows a
// notice and waits until it is enlarged, keys typed meanwhile staying queued;
// Ctrl+C there ends the program at once (exit code 0, as for a break).
//
// Ctrl+Z suspends the program where it runs as a job of a shell with job
// control (the terminal given back, redrawn at `fg`, typed answer and keys
// kept); elsewhere it reaches the console as byte 26, which is refused.
//
// Keys typed ahead are taken before anything is drawn: an echo is drawn at
// the next wait that finds no key waiting, and the bells of refused keys
// ring there, once a burst of keys, so a paste of a megabyte costs a frame
// or a few and one bell.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.hpp"
#include "system/unique_fd.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"

namespace corvamel {

class ChildScreen;
struct PseudoTerminal;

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
    // The child runs on a pseudo-terminal of 80 columns by the program's
    // rows, in the settings the real terminal had before the program
    // started (cooked); the real one stays in raw mode and shows the
    // child's screen, emulated, in the program's area (terminal_child.cpp);
    // `output` is not called.
    ChildRun run_child(const std::vector<std::string>& argv, const Screen& model, Colours colours,
                       const std::function<void(std::string_view)>& output) override;
    void finish(const Screen& screen) override;

    // Working frames closer together than this are skipped (the latest
    // model is drawn at the next frame that is not skipped, or the next wait).
    static constexpr double working_frame_interval = 0.040;
    // A child's screen is drawn at most this often (its output is read as
    // fast as it comes).
    static constexpr double child_frame_interval = 0.016;
    // Keys that come closer together than this are one burst (one bell).
    static constexpr double key_burst_gap = 0.2;
    // How long a child may take to end after a stop signal was passed on
    // to it before what is left of it is killed.
    static constexpr double child_stop_grace = 3.0;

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
    // Whether a key typed waits to be read now.
    bool input_waiting() const;
    // Ctrl+Z: gives the terminal back and stops the program's job until
    // `fg`; false where there is no job control.
    bool suspend();

    // Running a child (terminal_child.cpp): relays the child's terminal
    // until the child has ended, passing a stop signal on and killing what
    // is left after the grace; returns how it ended, and in `unread_keys`
    // the keys typed to it that it did not read.
    ChildExit relay_child(pid_t pid, PseudoTerminal& terminal, ChildScreen& screen, std::string& unread_keys);
    // The terminal is the program's again after a child, whose last screen
    // is `picture`. Throws TerminalLost when a stop signal came meanwhile.
    void take_back_after_child(const Screen& picture, std::string_view unread_keys);
    // Says that the window is too small for the program (and forgets what
    // the terminal shows).
    void write_small_window_notice();
    // Draws the latest model presented if it was not, and rings a bell owed.
    void catch_up();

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
    // A refused key rang the bell: rung once the keys typed so far are
    // handled. A burst of keys (a paste, a key held down: input that comes
    // with no gap of `key_burst_gap`) rings once, however it is split.
    bool bell_owed_ = false;
    bool bell_rung_in_burst_ = false;
    double last_input_time_ = -1;
    double last_frame_time_ = -1;
    bool last_frame_working_ = false;
    int rows_ = screen_rows;
    int columns_ = screen_columns;
};

}  // namespace corvamel
