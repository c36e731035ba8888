// The signals that end the program from outside (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) and what must happen before it dies of one, in one place. One
// handler serves them all, set while anyone wants them caught (the
// temporary files while one is registered, the terminal while it is the
// program's); it lets the terminal take a signal up first (a stop signal
// the main loop acts on), and otherwise runs the registered clean-ups in
// their order (the copies of passwords removed, then the terminal given
// back) and dies by the signal's default action, so that the parent sees
// the signal. Everything it does is async-signal-safe: no allocation, no
// lock, errno kept.
#pragma once

#include <signal.h>

namespace corvamel {

inline constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The clean-ups, in the order they run.
enum class EndingCleanUp { temporary_files, terminal };
// Registers the clean-up for `which`, or none with nullptr. It runs in a
// signal handler, and must be async-signal-safe.
void set_ending_clean_up(EndingCleanUp which, void (*clean_up)() noexcept);

// What the handler asks first: true when the program takes the signal up
// itself (its main loop will end it) and the handler is to return; false
// ends the program at once. nullptr: every ending signal ends it at once.
// It runs in a signal handler, and must be async-signal-safe.
void set_ending_signal_taker(bool (*take_up)(int signal) noexcept);

// Runs every clean-up registered, in order, then ends the process by
// `signal`'s default action. Safe in a signal handler (for the signals of
// a crash too, which the terminal catches).
[[noreturn]] void end_by_signal(int signal) noexcept;

// While the object lives, the ending signals are caught by the handler:
// with `all`, each of them whatever it was set to; otherwise only those at
// their default action, which would end the program unseen (a handler
// someone else set stays, and a signal set to be ignored, as nohup sets
// SIGHUP, stays ignored). Owners nest: a signal goes back to what it was,
// handler, mask and flags, when the last owner that caught it ends.
class EndingSignalsCaught {
public:
    explicit EndingSignalsCaught(bool all);
    ~EndingSignalsCaught();
    EndingSignalsCaught(const EndingSignalsCaught&) = delete;
    EndingSignalsCaught& operator=(const EndingSignalsCaught&) = delete;

private:
    bool caught_[sizeof ending_signals / sizeof ending_signals[0]] = {};
};

}  // namespace corvamel
