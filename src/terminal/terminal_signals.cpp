#include "terminal/terminal_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "system/ending_signals.hpp"
#include "system/job_control.hpp"
#include "system/signal_dispositions.hpp"

namespace corvamel::terminal_signals {
namespace {

// Seconds a stop signal may wait for the program to act on it before the
// emergency path ends the program.
constexpr unsigned stop_grace_seconds = 3;

volatile sig_atomic_t active_flag = 0;
volatile sig_atomic_t stop_flag = 0;
volatile sig_atomic_t resized_flag = 0;
volatile sig_atomic_t continued_flag = 0;
// A stop goes through the shell's job control (SIGTSTP, which the system
// would drop where there is none) rather than SIGSTOP.
volatile sig_atomic_t stop_as_job = 0;

// The process groups of a command that runs (0: none).
volatile pid_t command_groups[2] = {0, 0};

int input = -1;
int output = -1;
termios saved_settings{};
int wake_pipe[2] = {-1, -1};
bool installed = false;
bool atexit_registered = false;
// SIGTSTP was ignored when the program started: whoever started it wants
// it never stopped.
bool suspend_ignored = false;

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr int other_signals[] = {SIGWINCH, SIGCONT, SIGTSTP, SIGALRM};

// The ending signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) while installed.
std::optional<EndingSignalsCaught> ending;

struct Saved {
    int signal;
    struct sigaction action;
};
Saved previous[sizeof crash_signals / sizeof(int) + sizeof other_signals / sizeof(int)];
int previous_count = 0;

void wake() {
    const int saved_errno = errno;
    if (wake_pipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

// The terminal's clean-up before the program dies of a signal: what is
// left of a command that runs is killed, then the terminal given back.
void clean_up() noexcept {
    for (const pid_t group : command_groups)
        if (group > 1) kill(-group, SIGKILL);
    restore_now();
}

// A stop signal is the main loop's to act on: it ends the program the way
// every exit does. SIGINT sent by kill (the terminal itself sends Ctrl+C as
// a byte) ends it at once, and so does a stop signal asked twice, except
// while a command is being ended: the main loop is at work on it, its grace
// running (and the alarm behind it).
bool take_up(int signal_number) noexcept {
    if (signal_number == SIGINT) return false;
    if (stop_flag != 0) return command_groups[0] != 0;
    stop_flag = signal_number;
    alarm(stop_grace_seconds);
    wake();
    return true;
}

void on_alarm(int) {
    if (stop_flag != 0) end_by_signal(stop_flag);
}

void on_crash(int signal_number) { end_by_signal(signal_number); }

void on_resize(int) {
    resized_flag = 1;
    wake();
}

void on_child(int) { wake(); }

void on_continue(int) {
    continued_flag = 1;
    wake();
}

void on_suspend(int signal_number) {
    const int saved_errno = errno;
    restore_now();
    if (stop_as_job) {
        // Stopped by the default action, as the terminal's own Ctrl+Z
        // would stop a program: the shell reports a stopped job.
        stop_by_default_action(signal_number, on_suspend, SA_RESTART);
    } else {
        kill(getpid(), SIGSTOP);
    }
    // Going on after SIGCONT: the main loop takes the terminal again.
    continued_flag = 1;
    wake();
    errno = saved_errno;
}

void handle(int signal_number, SignalHandler handler, int flags) {
    Saved& saved = previous[previous_count++];
    saved.signal = signal_number;
    set_signal_action(signal_number, handler, flags, &saved.action);
}

void restore_at_exit() { restore_now(); }

}  // namespace

void install(int input_fd, int output_fd, const termios& saved) {
    if (installed) uninstall();
    input = input_fd;
    output = output_fd;
    saved_settings = saved;
    stop_flag = 0;
    resized_flag = 0;
    continued_flag = 0;
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    previous_count = 0;
    set_ending_clean_up(EndingCleanUp::terminal, clean_up);
    set_ending_signal_taker(take_up);
    ending.emplace(true);
    for (int s : crash_signals) handle(s, on_crash, SA_RESETHAND | SA_NODEFER);
    handle(SIGWINCH, on_resize, SA_RESTART);
    handle(SIGCONT, on_continue, SA_RESTART);
    handle(SIGTSTP, on_suspend, SA_RESTART);
    suspend_ignored = previous[previous_count - 1].action.sa_handler == SIG_IGN;
    if (suspend_ignored) restore_signal_action(SIGTSTP, previous[previous_count - 1].action);
    stop_as_job = job_control_available() ? 1 : 0;
    handle(SIGALRM, on_alarm, SA_RESTART);
    if (!atexit_registered) {
        std::atexit(restore_at_exit);
        atexit_registered = true;
    }
    installed = true;
}

void uninstall() {
    if (!installed) return;
    alarm(0);  // a stop signal's grace period ends with the terminal
    stop_flag = 0;
    for (int i = previous_count - 1; i >= 0; --i) restore_signal_action(previous[i].signal, previous[i].action);
    previous_count = 0;
    ending.reset();
    set_ending_signal_taker(nullptr);
    set_ending_clean_up(EndingCleanUp::terminal, nullptr);
    installed = false;
}

void set_active(bool active) { active_flag = active ? 1 : 0; }

void restore_now() {
    if (!active_flag) return;
    active_flag = 0;
    const int saved_errno = errno;
    if (output >= 0) {
        [[maybe_unused]] ssize_t n = write(output, restore_sequence, sizeof restore_sequence - 1);
    }
    if (input >= 0) tcsetattr(input, TCSADRAIN, &saved_settings);
    errno = saved_errno;
}

bool can_suspend() { return installed && !suspend_ignored && job_control_available(); }

bool suspend() {
    if (!can_suspend()) return false;
    stop_as_job = 1;
    // The whole job stops, as for the terminal's own Ctrl+Z; our handler
    // runs before kill returns, and returns once the job goes on.
    kill(0, SIGTSTP);
    return true;
}

void set_command_groups(pid_t group, pid_t other) {
    command_groups[1] = other;
    command_groups[0] = group;
}

void watch_children(bool on) {
    static struct sigaction before;
    static bool watching = false;
    if (on == watching) return;
    watching = on;
    if (on)
        set_signal_action(SIGCHLD, on_child, SA_RESTART, &before);
    else
        restore_signal_action(SIGCHLD, before);
}

void hold_stop(unsigned seconds) {
    if (stop_flag != 0) alarm(seconds);
}

int wake_fd() { return wake_pipe[0]; }

void drain_wake() {
    char buffer[64];
    while (wake_pipe[0] >= 0 && read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

int stop_signal() { return stop_flag; }

bool take_resized() {
    const bool was = resized_flag != 0;
    resized_flag = 0;
    return was;
}

bool take_continued() {
    const bool was = continued_flag != 0;
    continued_flag = 0;
    return was;
}

}  // namespace corvamel::terminal_signals
