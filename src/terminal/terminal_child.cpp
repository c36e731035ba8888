// Running a child process on the terminal: the child gets a pseudo-terminal
// of the program's and the program relays it to the real terminal.
//
// Why not the real terminal itself: a child that should get the stop
// signals passed on and be killed as a whole needs a process group of its
// own, and a process group reads its terminal only while it is that
// terminal's foreground group. Handing the real terminal's foreground to
// the child and taking it back races with the child's first read (SIGTTIN)
// and with a child that is stopped or killed, and it still leaves the
// program blind to what the child writes. On a pseudo-terminal the child
// leads a session of its own: its process group is that terminal's
// foreground group from the start, Ctrl+C, Ctrl+\ and Ctrl+Z typed reach
// the child alone through the pseudo-terminal's own line settings, the
// program stays in the foreground of the real terminal (in raw mode, its
// signal handlers in charge of giving it back), and everything the child
// writes passes through the program: onto the real terminal and into the
// screen model, so a repaint shows it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/fatal.hpp"
#include "system/child_process.hpp"
#include "system/descriptors.hpp"
#include "system/process_table.hpp"
#include "system/pseudo_terminal.hpp"
#include "system/system_clock.hpp"
#include "terminal/terminal_backend.hpp"
#include "terminal/terminal_signals.hpp"

namespace corvamel {
namespace {

// Keys typed to a child that does not read them are kept up to this much.
constexpr std::size_t typed_ahead_limit = 64 * 1024;
// What is left of a child after the grace gets this long to die of SIGKILL.
constexpr double kill_wait_seconds = 1.0;
// The terminal went away (hang-up, read or write error).
constexpr int lost_exit_code = 128 + SIGHUP;

// A signal for whatever runs on the child's terminal: the child's own
// process group, and the one in the foreground there when that is another
// (the command an interactive shell is running).
void signal_child(pid_t child, int master, int signal) {
    const pid_t foreground = foreground_group(master);
    signal_group(child, signal);
    if (foreground != 0 && foreground != child) signal_group(foreground, signal);
}

// How often the process groups of a child that was asked to stop are
// looked at until they are empty.
constexpr int group_look_interval_ms = 20;

// After a stop signal was passed on: waits until nothing is left in
// `groups` or the grace ends at `grace_end`, then kills what is left.
void end_what_is_left(const pid_t (&groups)[2], double grace_end) {
    auto any_left = [&] {
        bool left = false;
        for (const pid_t group : groups) left = group_is_running(group) || left;
        return left;
    };
    while (any_left() && monotonic_now() < grace_end)
        ::poll(nullptr, 0, std::min(group_look_interval_ms, std::max(1, milliseconds_until(grace_end))));
    for (const pid_t group : groups) signal_group(group, SIGKILL);
}

}  // namespace

std::optional<Backend::ChildRun> TerminalBackend::run_child_on_terminal(const std::vector<std::string>& argv,
                                                                        const ChildOutputSink& output,
                                                                        const Screen& model) {
    handle_signals();
    if (!wanted_drawn_) draw(wanted_);
    ChildRun run;
    const std::optional<winsize> size = terminal_size(output_fd_);
    std::optional<PseudoTerminal> terminal =
        open_pseudo_terminal(input_is_terminal_ ? &saved_ : nullptr, size ? &*size : nullptr);
    if (!terminal) {
        run.start_error = errno != 0 ? errno : EIO;
        return run;
    }

    // The child writes from where the model has its cursor, in the
    // terminal's own colours, with the whole screen to scroll.
    const int row = std::clamp(shown_.cursor_row, 1, options_.rows);
    const int column = std::clamp(shown_.cursor_column, 1, screen_columns);
    std::string bytes = "\x1b[0m\x1b[r";  // resets the region and homes the cursor
    bytes += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    bytes += "\x1b[?7h\x1b[?25h";
    write_all(bytes);
    state_.child_ran();

    pid_t pid = -1;
    {
        SpawnFileActions actions;
        // Opened by the child once it leads its session: its controlling terminal.
        actions.open(STDIN_FILENO, terminal->child_path.c_str(), O_RDWR);
        actions.duplicate(STDIN_FILENO, STDOUT_FILENO);
        actions.duplicate(STDIN_FILENO, STDERR_FILENO);
        run.start_error = spawn_child(argv, &actions, pid, SpawnOptions{.new_session = true});
    }
    std::string unread;
    if (run.start_error == 0)
        run.wait_status = relay_child(pid, terminal->master.get(), terminal->child_side.get(), output, unread);
    // What the child left running on its terminal finds it hung up.
    terminal.reset();
    run.cursor = take_back_after_child(model, unread);
    return run;
}

std::optional<int> TerminalBackend::relay_child(pid_t pid, int master, int child_side, const ChildOutputSink& output,
                                                std::string& unread_keys) {
    const ChildEnd end(pid);
    std::string typed;  // keys read from the terminal that the child's terminal has not taken yet
    bool reading_keys = !input_ended_ && !lost_;
    std::optional<double> kill_at;  // once a stop signal was passed on: the end of its grace
    pid_t groups[2] = {pid, 0};      // the child's process group, and the one in the foreground then

    auto stop_child = [&](int signal) {
        groups[1] = foreground_group(master);
        signal_child(pid, master, signal);
        signal_child(pid, master, SIGCONT);  // a stopped job could not act on it
        kill_at = monotonic_now() + child_stop_grace;
        terminal_signals::hold_stop(static_cast<unsigned>(child_stop_grace + kill_wait_seconds) + 2);
    };
    auto terminal_gone = [&] {
        lost_ = true;
        reading_keys = false;
        if (!kill_at) stop_child(SIGHUP);
    };
    const ChildOutputSink show = [&](std::string_view bytes) {
        if (!lost_ && corvamel::write_all(output_fd_, bytes) != 0) terminal_gone();
        output(bytes);
    };

    char buffer[4096];
    for (;;) {
        if (const int signal_number = terminal_signals::stop_signal(); signal_number != 0 && !kill_at)
            stop_child(signal_number);
        if (end.ended()) {
            drain_output(master, monotonic_now() + output_drain_seconds, show);
            break;
        }
        if (kill_at && monotonic_now() >= *kill_at) {
            signal_child(pid, master, SIGKILL);
            end.wait_until(monotonic_now() + kill_wait_seconds);
            break;
        }

        pollfd fds[4] = {{master, static_cast<short>(POLLIN | (typed.empty() ? 0 : POLLOUT)), 0},
                         {terminal_signals::wake_fd(), POLLIN, 0},
                         {end.fd(), POLLIN, 0},
                         {reading_keys ? input_fd_ : -1, POLLIN, 0}};
        const int timeout = end.poll_timeout(kill_at ? milliseconds_until(*kill_at) : -1);
        if (::poll(fds, 4, timeout) < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            terminal_gone();
            continue;
        }

        if (fds[1].revents & POLLIN) {
            terminal_signals::drain_wake();
            if (terminal_signals::take_resized()) {
                read_size();
                if (const std::optional<winsize> size = terminal_size(output_fd_)) set_terminal_size(master, *size);
                repaint_after_child_ = true;
            }
            if (terminal_signals::take_continued()) {
                // Back from a stop: the shell had the terminal meanwhile.
                raw_mode();
                terminal_signals::set_active(true);
                if (!lost_ && corvamel::write_all(output_fd_, "\x1b[?1049h\x1b[?7h\x1b[?25h") != 0) terminal_gone();
                repaint_after_child_ = true;
            }
        }
        if (fds[3].revents != 0) {
            const long got = read_some(input_fd_, buffer, sizeof buffer);
            if (got > 0) {
                if (typed.size() < typed_ahead_limit) typed.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 && !input_is_terminal_) {
                input_ended_ = true;
                reading_keys = false;
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                terminal_gone();
            }
        }
        if (!typed.empty()) {
            const long taken = write_some(master, typed);
            if (taken > 0) typed.erase(0, static_cast<std::size_t>(taken));
        }
        if (fds[0].revents & POLLIN) {
            const long got = read_some(master, buffer, sizeof buffer);
            if (got > 0) show(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
    }
    const std::optional<int> status = wait_for_child(pid);
    if (kill_at) {
        end_what_is_left(groups, *kill_at);
    } else {
        // Typed ahead for the program: first what the child's terminal
        // held, then what never reached it.
        unread_keys = unread_input(child_side) + typed;
    }
    return status;
}

std::optional<std::pair<int, int>> TerminalBackend::take_back_after_child(const Screen& model,
                                                                          std::string_view unread_keys) {
    decoder_.drop_pending();
    if (!unread_keys.empty()) decoder_.feed(unread_keys, monotonic_now());

    // The child's output went into the model as the terminal shows it.
    shown_ = model;
    wanted_ = model;
    wanted_drawn_ = true;
    state_.child_ran();
    state_.scroll_count = model.scroll_count;
    state_.clear_count = model.clear_count;
    if (repaint_after_child_) state_.forget();
    repaint_after_child_ = false;
    // The child's output may have scrolled the whole terminal, key line row
    // included, which the model never scrolls: draw row 25 again.
    for (int column = 1; column <= screen_columns; ++column) shown_.at(key_line_row, column) = Cell{0, {0, 0}};

    if (lost_) throw TerminalLost{lost_exit_code};
    if (const int signal_number = terminal_signals::stop_signal()) throw TerminalLost{128 + signal_number};

    // A child that used the alternate screen itself (less, vi) leaves it on
    // the way out; without entering it again the program would go on
    // drawing over the user's own screen. Terminals ignore this while the
    // alternate screen is still on.
    write_all("\x1b[?1049h\x1b[?25l\x1b[?7l");
    read_size();

    // Where did the child leave the cursor? The answer comes in with the
    // keys; keys typed meanwhile stay queued.
    decoder_.take_cursor_report();
    decoder_.expect_cursor_report();
    write_all("\x1b[6n");
    const double deadline = monotonic_now() + cursor_query_timeout;
    std::optional<std::pair<int, int>> report;
    while (!(report = decoder_.take_cursor_report()) && monotonic_now() < deadline && !input_ended_)
        read_input(deadline);
    if (!report) return std::nullopt;
    // tmux may answer column 81 after a write in column 80.
    return std::pair{std::clamp(report->first, 1, options_.rows), std::clamp(report->second, 1, screen_columns)};
}

}  // namespace corvamel
