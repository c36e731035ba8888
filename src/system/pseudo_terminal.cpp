/*
 * Opens a pseudo-terminal pair, sets it up before handing it over, and later serves it through the
 * plain descriptors. A failed step in opening returns nothing, and the UniqueFd members close what
 * was already open.
 */
#include "system/pseudo_terminal.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "system/descriptors.hpp"

namespace corvamel {

std::optional<PseudoTerminal> open_pseudo_terminal(const termios* settings, const winsize* size) {
    PseudoTerminal terminal;
    terminal.master = UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal.master) return std::nullopt;
    char name[128];
    if (::grantpt(terminal.master.get()) != 0 || ::unlockpt(terminal.master.get()) != 0 ||
        ::ptsname_r(terminal.master.get(), name, sizeof name) != 0)
        return std::nullopt;
    terminal.child_path = name;
    // Works only after unlockpt above. O_NOCTTY keeps the program from acquiring this as its own
    // controlling terminal.
    terminal.child_side = UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal.child_side) return std::nullopt;
    if (settings) ::tcsetattr(terminal.child_side.get(), TCSANOW, settings);
    if (size) set_terminal_size(terminal.master.get(), *size);
    if (!set_nonblocking(terminal.master.get())) return std::nullopt;
    return terminal;
}

void set_terminal_size(int master, const winsize& size) { ::ioctl(master, TIOCSWINSZ, &size); }

pid_t foreground_group(int master) {
    const pid_t group = ::tcgetpgrp(master);
    // Both the -1 of a failed call and a 0 come out as 0.
    return group > 0 ? group : 0;
}

std::string unread_input(int child_side) {
    termios raw{};
    if (::tcgetattr(child_side, &raw) != 0) return {};
    // Out of line mode, a line begun but not ended can be read too.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // With VMIN and VTIME both 0, a read with nothing waiting returns 0 at once, which ends the
    // loop below; otherwise it would block on this descriptor.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(child_side, TCSANOW, &raw) != 0) return {};
    std::string input;
    char buffer[512];
    for (long got; (got = read_some(child_side, buffer, sizeof buffer)) > 0;)
        input.append(buffer, static_cast<std::size_t>(got));
    return input;
}

}  // namespace corvamel
