#include "commands/printer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "system/child_process.hpp"
#include "core/fatal.hpp"
#include "system/signal_ignored.hpp"

namespace corvamel {
namespace {

// How long a named pipe as the device may take to find its reader: 2 seconds.
constexpr int reader_wait_step_us = 20000;
constexpr int reader_wait_tries = 100;

// Closes a descriptor on every way out of a function unless released.
struct FdGuard {
    int fd;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// Starts `/bin/sh -c command` with its standard input on `input_fd`.
// The spooler's own output must not land in the middle of the screen or the
// transcript on standard output: it goes to /dev/null, and so does its
// standard error when that is the terminal the program draws on.
pid_t start_spooler(const std::string& command, int input_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (isatty(STDERR_FILENO)) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const int error = spawn_child({"/bin/sh", "-c", command}, &actions, pid);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

}  // namespace

Printer::Printer(std::string target) : target_(std::move(target)) {
    if (target_.empty()) target_ = "|lp";
}

Printer::~Printer() { close(); }

Printer Printer::from_environment() {
    const char* target = std::getenv("CORVAMEL_PRINTER");
    return Printer(target ? target : "");
}

void Printer::open_device() {
    if (target_.front() != '|') {
        // A named pipe that nobody reads would hold the open for ever: it is
        // given a short while to find its reader, then it is a device that
        // does not answer.
        struct stat info {};
        const bool pipe_target = ::stat(target_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
        const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (pipe_target ? O_NONBLOCK : 0);
        int fd = ::open(target_.c_str(), flags, 0600);
        for (int tries = 0; fd < 0 && pipe_target && errno == ENXIO && tries < reader_wait_tries; ++tries) {
            ::usleep(reader_wait_step_us);
            fd = ::open(target_.c_str(), flags, 0600);
        }
        if (fd < 0) throw FatalError("Device timeout");
        if (pipe_target) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        fd_ = fd;
        return;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) < 0) throw FatalError("Device timeout");
    FdGuard read_end{ends[0]};
    FdGuard write_end{ends[1]};
    const pid_t pid = start_spooler(target_.substr(1), read_end.fd);
    if (pid < 0) throw FatalError("Device timeout");
    spooler_ = pid;
    fd_ = write_end.release();
}

void Printer::send(std::string_view bytes) {
    if (fd_ < 0) open_device();
    // A spooler that has gone away must show up as a failed write (EPIPE),
    // not kill the program.
    SignalIgnored sigpipe(SIGPIPE);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A spooler that stopped reading because it failed is a fault of
            // the device, however far the document had got.
            const Ending ending = shut_down();
            if (ending.spooler_not_started) throw FatalError("Device timeout");
            if (ending.spooler_failed && !ending.spooler_broke_off) throw FatalError("Device fault");
            throw FatalError("Device I/O error");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

Printer::Ending Printer::shut_down() {
    Ending ending;
    if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) < 0 && errno != EINTR) ending.close_failed = true;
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
        if (fd_ < 0) open_device();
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
    if (fd_ < 0) return;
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
