// The signals a full-screen program on a terminal must answer, and the
// restore that has to happen even when the program cannot unwind.
//
// Handlers only set flags and wake the main loop through a self-pipe, with
// three exceptions that cannot wait for it: a crash signal, SIGINT sent by
// kill (the terminal itself sends Ctrl+C as a byte), and a second stop
// signal (or a first one the program did not act on within a few seconds).
// Those end the program through the registry of ending signals
// (system/ending_signals.hpp), which catches SIGTERM, SIGHUP, SIGINT and
// SIGQUIT and lets the terminal take a stop signal up first: its clean-ups
// run in order, the temporary copies of passwords removed, then the
// terminal's own (what is left of a command that runs killed, the
// precomputed restore string written and the saved termios restored, all
// async-signal-safe), and the program dies by the signal's default action.
// SIGTSTP gives the terminal back
// before the program stops; SIGCONT is reported so the terminal can be
// taken again. A stop signal that arrives while a command runs is passed on
// to the command by the main loop, which holds off the emergency path
// meanwhile (hold_stop): a second stop signal then changes nothing (a
// closed window sends two hang-ups), the command keeps its grace.
//
// One terminal at a time: this is process-wide state.
#pragma once

#include <sys/types.h>
#include <termios.h>

namespace corvamel::terminal_signals {

// The bytes that give a terminal back: colours, scroll region, autowrap,
// cursor, and the normal screen.
inline constexpr char restore_sequence[] = "\x1b[0m\x1b[r\x1b[?7h\x1b[?25h\x1b[?1049l";

// Installs the handlers (and an atexit restore) for a terminal whose input
// is `input_fd` (with its saved settings) and output `output_fd`.
void install(int input_fd, int output_fd, const termios& saved);
// Puts the previous handlers back.
void uninstall();

// While active, the terminal is ours (raw mode, alternate screen) and the
// emergency paths restore it; while a child has it, they leave it alone.
void set_active(bool active);
// Gives the terminal back now: restore string and saved termios. Safe in a
// signal handler; does nothing while inactive.
void restore_now();

// Ctrl+Z: gives the terminal back and stops the program's job; returns
// true once it goes on (the main loop then takes the terminal again, as
// after any SIGCONT). Where there is no job control (the program leads its
// session, its process group is orphaned, or it was started with SIGTSTP
// ignored) it does nothing and returns false.
bool suspend();
// Whether suspend would stop the program now.
bool can_suspend();

// The program is acting on a stop signal (ending a command first): the
// emergency end comes `seconds` from now instead.
void hold_stop(unsigned seconds);

// A command runs in process group `group` (and `other`, the group in the
// foreground of its terminal, when not 0): an emergency end kills them.
// Cleared with 0.
void set_command_groups(pid_t group, pid_t other = 0);
// While on, a child that stops or ends wakes the main loop (SIGCHLD).
void watch_children(bool on);

// The read end of the self-pipe: readable when a handler set a flag.
int wake_fd();
void drain_wake();

// SIGTERM, SIGHUP or SIGQUIT arrived: its number, else 0.
int stop_signal();
// SIGWINCH / SIGCONT arrived since last asked.
bool take_resized();
bool take_continued();

}  // namespace corvamel::terminal_signals
