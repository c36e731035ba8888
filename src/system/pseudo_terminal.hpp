// A pseudo-terminal for a child process: the terminal a command or an
// interactive shell runs on while the program emulates it on the real one.
//
// The child opens its side by path after starting a session of its own
// (SpawnOptions::new_session), so that it becomes the child's controlling
// terminal: the child's process group is then that terminal's foreground
// group, and Ctrl+C, Ctrl+\ and Ctrl+Z typed to it reach the child alone.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>

#include "system/unique_fd.hpp"

namespace corvamel {

struct PseudoTerminal {
    // The program's side: what is written here is typed to the child, what
    // is read is what the child wrote. Non-blocking.
    UniqueFd master;
    // A descriptor of the child's side the program keeps, to read back what
    // was typed to the child and never read (type-ahead for the program).
    UniqueFd child_side;
    // The name the child opens.
    std::string child_path;
};

// A new pseudo-terminal whose child side has `settings` and `size` (either
// may be absent); nothing, with errno set, when the system gives none.
std::optional<PseudoTerminal> open_pseudo_terminal(const termios* settings, const winsize* size);

// Sets the size of a pseudo-terminal through its master side; the kernel
// tells the child's foreground group (SIGWINCH).
void set_terminal_size(int master, const winsize& size);

// The foreground process group of the child's side (0 when none).
pid_t foreground_group(int master);

// Everything typed to the child that it did not read, taken from the
// child's side (which is left in raw mode: use it for nothing else after).
std::string unread_input(int child_side);

}  // namespace corvamel
