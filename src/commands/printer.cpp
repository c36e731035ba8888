#include "commands/printer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// How much of the spooler's standard error a fault's cause quotes.
constexpr std::size_t messages_quoted = 1000;

// Starts `/bin/sh -c command` with its standard input on `input_fd`.
// The spooler's own output must not land in the middle of the screen or the
// transcript on standard output: it goes to /dev/null, and its standard
// error to `messages_fd`, for the cause of a fault. Without that file, its
// standard error goes to /dev/null too when it is the terminal the program
// draws on. Returns 0 or the error number of the start.
int start_spooler(const std::string& command, int input_fd, int messages_fd, pid_t& pid) {
    SpawnFileActions actions;
    actions.duplicate(input_fd, STDIN_FILENO);
    actions.open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    if (messages_fd >= 0)
        actions.duplicate(messages_fd, STDERR_FILENO);
    else if (isatty(STDERR_FILENO))
        actions.open(STDERR_FILENO, "/dev/null", O_WRONLY);
    return spawn_child({"/bin/sh", "-c", command}, &actions, pid);
}

// The spooler's messages on one line: line ends become "; ", trailing
// blanks go.
std::string one_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        if (text[i] == '\n')
            line += "; ";
        else
            line += text[i];
    }
    return line;
}

// The system spooler's command: what CORVAMEL_PRINTER unset gives, or the
// same with options of the user's own ("lp -d QUEUE").
bool is_system_spooler(std::string_view command) { return command == "lp" || command.starts_with("lp "); }

std::string exit_text(int status) {
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "exited with status " + std::to_string(WEXITSTATUS(status));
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
        if (!fd) {
            if (pipe_target && errno == ENXIO)
                throw FatalError("Device timeout", target_ + " (a named pipe that nobody read within 2 seconds)");
            throw FatalError("Device timeout", device_cause(errno));
        }
        if (pipe_target) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        fd_ = std::move(fd);
        return;
    }
    auto [read_end, write_end] = make_pipe();
    if (!read_end) throw FatalError("Device timeout", "no pipe to the spooler: " + std::string(std::strerror(errno)));
    spooler_messages_ = make_memory_file("corvamel-spooler-messages");
    pid_t pid = -1;
    if (const int error = start_spooler(target_.substr(1), read_end.get(), spooler_messages_.get(), pid)) {
        spooler_messages_.reset();
        throw FatalError("Device timeout", "/bin/sh could not be started for the spooler: " +
                                               std::string(std::strerror(error)));
    }
    spooler_ = pid;
    fd_ = std::move(write_end);
}

void Printer::send(std::string_view bytes) {
    if (!fd_) open_device();
    // A spooler that has gone away must show up as a failed write (EPIPE),
    // not kill the program.
    const SignalIgnored sigpipe(SIGPIPE);
    const int error = write_all(fd_.get(), bytes);
    if (error == 0) return;
    // A spooler that stopped reading because it failed is a fault of the
    // device, however far the document had got.
    const bool to_spooler = spooler_ >= 0;
    const Ending ending = shut_down();
    if (ending.spooler_not_started) throw FatalError("Device timeout", spooler_cause(ending));
    if (ending.spooler_failed && !ending.spooler_broke_off) throw FatalError("Device fault", spooler_cause(ending));
    if (to_spooler)
        throw FatalError("Device I/O error", "writing to the spooler failed (" + std::string(std::strerror(error)) +
                                                 "); " + spooler_cause(ending));
    throw FatalError("Device I/O error", device_cause(error));
}

std::string Printer::device_cause(int error_number) const {
    return target_ + " (" + std::strerror(error_number) + ")";
}

std::string Printer::spooler_cause(const Ending& ending) const {
    std::string cause = "the spooler \"" + target_.substr(1) + "\" " + exit_text(ending.status);
    if (ending.spooler_not_started) cause += ": the shell could not find or run it";
    const std::string said = one_line(ending.messages);
    if (!said.empty()) cause += ": " + said;
    return FatalError::with_way_on(std::move(cause), spooler_way_on(ending));
}

std::string_view Printer::spooler_way_on(const Ending& ending) const {
    // A first try on a machine without a print queue ends here: lp missing,
    // or lp with no default destination to send the sheet to.
    if (!is_system_spooler(std::string_view(target_).substr(1))) return {};
    if (ending.spooler_not_started) return "Install lp (Debian: cups-client), or set CORVAMEL_PRINTER to a file.";
    if (ending.spooler_failed && !ending.spooler_broke_off)
        return "Set CORVAMEL_PRINTER to a file, or to '|lp -d QUEUE' for a print queue (lpstat -d shows the "
               "default).";
    return {};
}

Printer::Ending Printer::shut_down() {
    Ending ending;
    if (fd_.close() != 0 && errno != EINTR) {
        ending.close_failed = true;
        ending.close_error = errno;
    }
    if (spooler_ >= 0) {
        // A spooler that cannot be waited for counts as having ended well,
        // as nothing more can be learnt about it.
        const int status = wait_for_child(std::exchange(spooler_, -1)).value_or(0);
        ending.status = status;
        if (spooler_messages_ && status != 0) ending.messages = read_from_start(spooler_messages_.get(), messages_quoted);
        ending.spooler_failed = status != 0;
        ending.spooler_broke_off = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
        // The shell's own answers for a command it could not find or run.
        ending.spooler_not_started =
            WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127);
    }
    spooler_messages_.reset();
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
    if (ending.spooler_not_started) throw FatalError("Device timeout", spooler_cause(ending));
    if (ending.spooler_failed) throw FatalError("Device fault", spooler_cause(ending));
    if (ending.close_failed) throw FatalError("Device I/O error", device_cause(ending.close_error));
}

void Printer::close() {
    shut_down();
    column_ = 1;
}

}  // namespace corvamel
