// Running a child process on the terminal: the child gets a pseudo-terminal
// of the program's, and what it writes is parsed into a screen of its own
// (child_screen.hpp) that the program draws in its 80x25 area through its
// own renderer.
//
// Why not the real terminal itself: a child that should get the stop
// signals passed on and be killed as a whole needs a process group of its
// own, and a process group reads its terminal only while it is that
// terminal's foreground group. Handing the real terminal's foreground to
// the child and taking it back races with the child's first read (SIGTTIN)
// and with a child that is stopped or killed. On a pseudo-terminal the
// child leads a session of its own: its process group is that terminal's
// foreground group from the start, Ctrl+C, Ctrl+\ and Ctrl+Z typed reach
// the child alone through the pseudo-terminal's own line settings, and the
// program stays in the foreground of the real terminal (in raw mode, its
// signal handlers in charge of giving it back).
//
// Why a screen of the child's own rather than its bytes passed on: what a
// child sets on its terminal (character sets, insert mode, a scroll region,
// origin mode, mouse tracking, application cursor keys, its alternate
// screen) would stay set on the real one for the program and the user's
// shell after it, a larger window would give the child more rows than the
// program has, and each terminal would show the same bytes in its own way.
// Emulated, the child's screen is 80 columns by the program's rows in every
// terminal, and what is left of it when the child ends is cells and a
// cursor the program's model takes over.
//
// The child's output is read as fast as it comes; its screen is drawn at
// most every `child_frame_interval`, so a flood costs the parsing alone.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/fatal.hpp"
#include "system/child_process.hpp"
#include "system/descriptors.hpp"
#include "system/process_table.hpp"
#include "system/pseudo_terminal.hpp"
#include "system/system_clock.hpp"
#include "terminal/child_screen.hpp"
#include "terminal/terminal_backend.hpp"
#include "terminal/terminal_signals.hpp"

namespace corvamel {
namespace {

// Keys typed to a child that does not read them are kept up to this much.
constexpr std::size_t typed_ahead_limit = 64 * 1024;
// What is left of a child after the grace gets this long to die of SIGKILL.
constexpr double kill_wait_seconds = 1.0;
// How often the processes of a command are looked at for one that stopped.
constexpr double stop_look_interval = 0.25;
// The terminal went away (hang-up, read or write error).
constexpr int lost_exit_code = 128 + SIGHUP;
// What the child's terminal is: libvterm emulates an xterm.
constexpr const char* child_terminal_type = "xterm-256color";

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

winsize child_size(int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = screen_columns;
    return size;
}

// While a command runs: its process group known to the emergency end of
// the signal handlers, and a child that stops waking the relay.
class CommandWatch {
public:
    explicit CommandWatch(pid_t group) {
        terminal_signals::set_command_groups(group);
        terminal_signals::watch_children(true);
    }
    ~CommandWatch() {
        terminal_signals::watch_children(false);
        terminal_signals::set_command_groups(0);
    }
    CommandWatch(const CommandWatch&) = delete;
    CommandWatch& operator=(const CommandWatch&) = delete;
};

}  // namespace

Backend::ChildRun TerminalBackend::run_child(const std::vector<std::string>& argv, const Screen& model,
                                             Colours colours, const std::function<void(std::string_view)>&) {
    handle_signals();
    if (!wanted_drawn_) draw(wanted_);
    ChildRun run;
    const winsize size = child_size(options_.rows);
    std::optional<PseudoTerminal> terminal = open_pseudo_terminal(input_is_terminal_ ? &saved_ : nullptr, &size);
    if (!terminal) {
        run.exit = ChildExit::not_started(errno != 0 ? errno : EIO);
        run.screen = model;
        return run;
    }
    ChildScreen screen(model, colours, options_.rows);

    pid_t pid = -1;
    int start_error = 0;
    {
        SpawnFileActions actions;
        // Opened by the child once it leads its session: its controlling terminal.
        actions.open(STDIN_FILENO, terminal->child_path.c_str(), O_RDWR);
        actions.duplicate(STDIN_FILENO, STDOUT_FILENO);
        actions.duplicate(STDIN_FILENO, STDERR_FILENO);
        start_error = spawn_child(argv, &actions, pid,
                                  SpawnOptions{.new_session = true, .terminal_type = child_terminal_type});
    }
    std::string unread;
    run.exit = start_error != 0 ? ChildExit::not_started(start_error) : relay_child(pid, *terminal, screen, unread);
    // What the child left running on its terminal finds it hung up.
    terminal.reset();
    run.screen = screen.picture();
    take_back_after_child(*run.screen, unread);
    return run;
}

ChildExit TerminalBackend::relay_child(pid_t pid, PseudoTerminal& terminal, ChildScreen& screen,
                                       std::string& unread_keys) {
    const int master = terminal.master.get();
    const ChildEnd end(pid);
    const CommandWatch watch(pid);
    std::string to_child;  // typed keys and the emulator's answers the child's terminal has not taken yet
    bool reading_keys = !input_ended_ && !lost_;
    std::optional<double> kill_at;  // once a stop signal was passed on: the end of its grace
    pid_t groups[2] = {pid, 0};      // the child's process group, and the one in the foreground then
    double last_frame = -1;
    bool repaint = false;        // the terminal's contents are unknown: draw even an unchanged screen
    bool notice_shown = false;   // the window is too small and says so
    double next_stop_look = monotonic_now() + stop_look_interval;

    auto stop_child = [&](int signal) {
        groups[1] = foreground_group(master);
        terminal_signals::set_command_groups(pid, groups[1] != pid ? groups[1] : 0);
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
    auto show = [&] {
        last_frame = monotonic_now();
        repaint = false;
        wanted_ = screen.picture();
        wanted_drawn_ = false;
        if (lost_) return;
        try {
            if (screen.take_bell()) write_all("\a");
            if (!fits()) {
                // Drawn once there is room again; the child goes on meanwhile.
                if (!notice_shown) write_small_window_notice();
                notice_shown = true;
                return;
            }
            notice_shown = false;
            draw(wanted_);
        } catch (const TerminalLost&) {
            terminal_gone();
        }
    };

    std::vector<char> buffer(64 * 1024);
    for (;;) {
        if (const int signal_number = terminal_signals::stop_signal(); signal_number != 0 && !kill_at)
            stop_child(signal_number);
        if (end.ended()) {
            drain_output(master, monotonic_now() + output_drain_seconds,
                         [&screen](std::string_view bytes) { screen.write(bytes); });
            break;
        }
        if (kill_at && monotonic_now() >= *kill_at) {
            signal_child(pid, master, SIGKILL);
            end.wait_until(monotonic_now() + kill_wait_seconds);
            break;
        }
        // A command that stops itself (Ctrl+Z, SIGSTOP) has no shell with
        // job control to continue it: it goes on at once. (The jobs an
        // interactive shell runs are in groups of their own, that shell's
        // business.) A stop of the child itself wakes the relay; one of a
        // process it started is looked for every `stop_look_interval`.
        if (const double now = monotonic_now(); child_stopped(pid) || now >= next_stop_look) {
            next_stop_look = now + stop_look_interval;
            if (stopped_in_group(pid, pid)) signal_group(pid, SIGCONT);
        }

        const double frame_due = last_frame + child_frame_interval;
        if ((screen.changed() || repaint) && monotonic_now() >= frame_due) show();
        to_child += screen.take_input();

        int timeout = milliseconds_until(next_stop_look);
        if (kill_at) timeout = std::min(timeout, milliseconds_until(*kill_at));
        if (screen.changed() || repaint)
            timeout = std::min(timeout, milliseconds_until(last_frame + child_frame_interval));
        pollfd fds[4] = {{master, static_cast<short>(POLLIN | (to_child.empty() ? 0 : POLLOUT)), 0},
                         {terminal_signals::wake_fd(), POLLIN, 0},
                         {end.fd(), POLLIN, 0},
                         {reading_keys ? input_fd_ : -1, POLLIN, 0}};
        if (::poll(fds, 4, end.poll_timeout(timeout)) < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            terminal_gone();
            continue;
        }

        if (fds[1].revents & POLLIN) {
            terminal_signals::drain_wake();
            if (terminal_signals::take_resized()) {
                read_size();
                if (options_.rows != screen.rows()) {
                    set_terminal_size(master, child_size(options_.rows));
                    screen.resize(options_.rows);
                }
                state_.forget();
                repaint = true;
            }
            if (terminal_signals::take_continued()) {
                // Back from a stop: the shell had the terminal meanwhile.
                terminal_signals::drain_wake();
                enter();
                repaint = true;
            }
        }
        if (fds[3].revents != 0) {
            const long got = read_some(input_fd_, buffer.data(), buffer.size());
            if (got > 0) {
                if (to_child.size() < typed_ahead_limit) {
                    screen.type(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
                    to_child += screen.take_input();
                }
            } else if (got == 0 && !input_is_terminal_) {
                input_ended_ = true;
                reading_keys = false;
            } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                terminal_gone();
            }
        }
        if (!to_child.empty()) {
            const long taken = write_some(master, to_child);
            if (taken > 0) to_child.erase(0, static_cast<std::size_t>(taken));
        }
        if (fds[0].revents & POLLIN) {
            const long got = read_some(master, buffer.data(), buffer.size());
            if (got > 0) screen.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        }
    }
    const ChildExit exit = wait_for_child(pid);
    if (kill_at) {
        end_what_is_left(groups, *kill_at);
    } else {
        // Typed ahead for the program: first what the child's terminal
        // held, then what never reached it.
        unread_keys = unread_input(terminal.child_side.get()) + to_child;
    }
    return exit;
}

void TerminalBackend::take_back_after_child(const Screen& picture, std::string_view unread_keys) {
    decoder_.drop_pending();
    if (!unread_keys.empty()) decoder_.feed(unread_keys, monotonic_now());
    wanted_ = picture;
    wanted_drawn_ = false;
    if (lost_) throw TerminalLost{lost_exit_code};
    if (const int signal_number = terminal_signals::stop_signal()) throw TerminalLost{128 + signal_number};
    draw(wanted_);
}

}  // namespace corvamel
