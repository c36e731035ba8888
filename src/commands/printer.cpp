#include "commands/printer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/fatal.hpp"
#include "system/child_process.hpp"
#include "system/descriptors.hpp"
#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

// How long a named pipe as the device may take to find its reader: 2 seconds.
constexpr int reader_wait_step_us = 20000;
constexpr int reader_wait_tries = 100;

// Starts `/bin/sh -c command` with its standard input on `input_fd`.
// The spooler's own output must not land in the middle of the screen or the
// transcript on standard output: it goes to /dev/null, and so does its
// standard error when that is the terminal the program draws on.
pid_t start_spooler(const std::string& command, int input_fd) {
    SpawnFileActions actions;
    actions.duplicate(input_fd, STDIN_FILENO);
    actions.open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    if (isatty(STDERR_FILENO)) actions.open(STDERR_FILENO, "/dev/null", O_WRONLY);

    pid_t pid = -1;
    const int error = spawn_child({"/bin/sh", "-c", command}, &actions, pid);
    return error == 0 ? pid : -1;
}

}  // namespace

Printer::Printer(std::string target) : target_(std::move(target)) {
    if (target_.empty()) target_ = "|lp";
}

Printer::~Printer() { close(); }

void Printer::open_device() {
    if (target_.front() != '|') {
        // A named pipe that nobody reads would hold the open for ever: it is
        // given a short while to find its reader, then it is a device that
        // does not answer.
        struct stat info {};
        const bool pipe_target = ::stat(target_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
        const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (pipe_target ? O_NONBLOCK : 0);
        UniqueFd fd(::open(target_.c_str(), flags, 0600));
        for (int tries = 0; !fd && pipe_target && errno == ENXIO && tries < reader_wait_tries; ++tries) {
            ::usleep(reader_wait_step_us);
            fd = UniqueFd(::open(target_.c_str(), flags, 0600));
        }
        if (!fd) throw FatalError("Device timeout");
        if (pipe_target) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        fd_ = std::move(fd);
        return;
    }
    auto [read_end, write_end] = make_pipe();
    if (!read_end) throw FatalError("Device timeout");
    const pid_t pid = start_spooler(target_.substr(1), read_end.get());
    if (pid < 0) throw FatalError("Device timeout");
    spooler_ = pid;
    fd_ = std::move(write_end);
}

void Printer::send(std::string_view bytes) {
    if (!fd_) open_device();
    // A spooler that has gone away must show up as a failed write (EPIPE),
    // not kill the program.
    const SignalIgnored sigpipe(SIGPIPE);
    if (write_all(fd_.get(), bytes) == 0) return;
    // A spooler that stopped reading because it failed is a fault of the
    // device, however far the document had got.
    const Ending ending = shut_down();
    if (ending.spooler_not_started) throw FatalError("Device timeout");
    if (ending.spooler_failed && !ending.spooler_broke_off) throw FatalError("Device fault");
    throw FatalError("Device I/O error");
}

Printer::Ending Printer::shut_down() {
    Ending ending;
    if (fd_.close() != 0 && errno != EINTR) ending.close_failed = true;
    if (spooler_ >= 0) {
        // A spooler that cannot be waited for counts as having ended well,
        // as nothing more can be learnt about it.
        const int status = wait_for_child(std::exchange(spooler_, -1)).value_or(0);
        ending.spooler_failed = status != 0;
        ending.spooler_broke_off = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
        // The shell's own answers for a command it could not find or run.
        ending.spooler_not_started =
            WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
    }
    return ending;
}

void Printer::printer_write_text(std::string_view text) {
    send(text);
    column_ += static_cast<int>(text.size());
}

void Printer::printer_write_line(std::string_view text) {
    std::string bytes(text);
    bytes += "\r\n";
    send(bytes);
    column_ = 1;
}

void Printer::printer_tab_to(int column) {
    if (column <= 0) column = 1;
    if (column > 80) column %= 80;
    if (column == 0) column = 1;
    if (column == column_) {
        // Still the first output of a document opens the channel.
        if (!fd_) open_device();
        return;
    }
    std::string bytes;
    if (column_ > column) {
        bytes = "\r\n";
        column_ = 1;
    }
    bytes.append(static_cast<std::size_t>(column - column_), ' ');
    send(bytes);
    column_ = column;
}

void Printer::printer_new_page() { send("\f"); }

void Printer::printer_end_document() {
    if (!fd_) return;
    const Ending ending = shut_down();
    column_ = 1;
    if (ending.spooler_not_started) throw FatalError("Device timeout");
    if (ending.spooler_failed) throw FatalError("Device fault");
    if (ending.close_failed) throw FatalError("Device I/O error");
}

void Printer::close() {
    shut_down();
    column_ = 1;
}

}  // namespace corvamel
