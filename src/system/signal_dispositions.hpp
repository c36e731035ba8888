// What the program does with signals. Every disposition it sets is set here
// and put back, exactly as it was (handler, mask and flags), when its owner
// ends; owners nest and unwind in the reverse order of their start.
//
// A run holds ProgramDispositions; a child that shares the program's
// process group (stream mode) runs inside InterruptsIgnored; a write that
// must see a closed reader as EPIPE holds BrokenPipeIgnored. The signals
// that end the program are caught through one registry
// (system/ending_signals.hpp); the terminal's other handlers
// (terminal_signals) are set and put back through set_signal_action /
// restore_signal_action. Children start with every signal at its default
// (spawn_child).
#pragma once

#include <signal.h>

#include <string>

#include "core/child_exit.hpp"

namespace corvamel {

using SignalHandler = void (*)(int);

// Sets `signal` to `handler` (a function, SIG_IGN or SIG_DFL) with `flags`,
// blocking no other signal while a handler runs; `previous`, when given,
// receives the disposition it had. Safe in a signal handler.
void set_signal_action(int signal, SignalHandler handler, int flags = 0, struct sigaction* previous = nullptr);
// Puts back a disposition that set_signal_action saved.
void restore_signal_action(int signal, const struct sigaction& saved);

// Lets `signal` act as if it had no handler, from a handler that has done
// what could not wait: it is set to its default action, unblocked and
// raised again. Safe in a signal handler.
void raise_by_default_action(int signal);
// Ends the process by `signal`'s default action, so that its parent sees
// the signal (raise_by_default_action; a signal whose default does not end
// the process exits with 128 + signal). Safe in a signal handler.
[[noreturn]] void die_by_default_action(int signal);
// Stops the process by `signal`'s default action (SIGTSTP: the shell sees
// a stopped job), from the signal's own `handler`; once the process goes
// on, the signal is blocked again, as it is in its handler, and `handler`
// set again with `flags`. Safe in a signal handler.
void stop_by_default_action(int signal, SignalHandler handler, int flags);

// A signal ignored while the object lives.
class SignalIgnored {
public:
    explicit SignalIgnored(int signal);
    ~SignalIgnored();
    SignalIgnored(const SignalIgnored&) = delete;
    SignalIgnored& operator=(const SignalIgnored&) = delete;

private:
    int signal_;
    struct sigaction saved_ {};
};

// A write to a reader that has gone away (a spooler that stopped reading,
// a named pipe closed at its other end) fails with EPIPE while the object
// lives, instead of ending the program by SIGPIPE.
class BrokenPipeIgnored {
private:
    SignalIgnored pipe_{SIGPIPE};
};
// Whether a child was ended by such a write of its own (SIGPIPE at its
// default action): it wrote into a pipe whose reader had gone.
inline bool killed_by_broken_pipe(const ChildExit& exit) { return exit.killed_by(SIGPIPE); }

// The system's name of a signal ("Killed", "Terminated").
std::string signal_name(int signal);

// While a child that shares the program's process group runs, Ctrl+C and
// Ctrl+\ on their terminal are the child's business: the program ignores
// SIGINT and SIGQUIT, as system(3) does. (On the program's own terminal a
// child runs on a terminal of its own instead, where they reach it alone.)
class InterruptsIgnored {
private:
    SignalIgnored interrupt_{SIGINT};
    SignalIgnored quit_{SIGQUIT};
};

// The dispositions of a whole run: a write past the file size limit comes
// back as an error (EFBIG, "Disk full") instead of ending the run by SIGXFSZ.
class ProgramDispositions {
private:
    SignalIgnored file_size_{SIGXFSZ};
};

}  // namespace corvamel
