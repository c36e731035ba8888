#include "commands/printer_spooler.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/fatal.hpp"
#include "system/descriptors.hpp"
#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

// How much of the spooler's standard error a fault's cause quotes.
constexpr std::size_t messages_quoted = 1000;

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

std::string exit_text(const ChildExit& exit) {
    if (exit.end == ChildExit::End::killed)
        return "was killed by signal " + std::to_string(exit.number) + " (" + signal_name(exit.number) + ")";
    return "exited with status " + std::to_string(exit.number);
}

}  // namespace

void PrinterSpooler::open() {
    if (fd_) return;
    auto [read_end, write_end] = make_pipe();
    if (!read_end) throw FatalError("Device timeout", "no pipe to the spooler: " + std::string(std::strerror(errno)));
    // The spooler's own output must not land in the middle of the screen or
    // the transcript on standard output; its standard error is kept for
    // the cause of a fault.
    spooler_messages_ = make_memory_file("corvamel-spooler-messages");
    pid_t pid = -1;
    if (const int error = spawn_fed_child({"/bin/sh", "-c", target_.substr(1)}, read_end.get(),
                                          spooler_messages_.get(), pid)) {
        spooler_messages_.reset();
        throw FatalError("Device timeout", "/bin/sh could not be started for the spooler: " +
                                               std::string(std::strerror(error)));
    }
    spooler_ = pid;
    fd_ = std::move(write_end);
}

void PrinterSpooler::send(std::string_view bytes) {
    open();
    // A spooler that has gone away must show up as a failed write (EPIPE),
    // not kill the program.
    const BrokenPipeIgnored broken_pipe;
    const int error = write_all(fd_.get(), bytes);
    if (error == 0) return;
    // A spooler that stopped reading because it failed is a fault of the
    // device, however far the document had got.
    const Ending ending = shut_down();
    if (ending.spooler_not_started) throw FatalError("Device timeout", spooler_cause(ending));
    if (ending.spooler_failed && !ending.spooler_broke_off) throw FatalError("Device fault", spooler_cause(ending));
    throw FatalError("Device I/O error", "writing to the spooler failed (" + std::string(std::strerror(error)) +
                                             "); " + spooler_cause(ending));
}

void PrinterSpooler::end_document() {
    if (!fd_) return;
    const Ending ending = shut_down();
    if (ending.spooler_not_started) throw FatalError("Device timeout", spooler_cause(ending));
    if (ending.spooler_failed) throw FatalError("Device fault", spooler_cause(ending));
    if (ending.close_failed) throw FatalError("Device I/O error", device_cause(ending.close_error));
}

void PrinterSpooler::abandon() noexcept {
    try {
        shut_down();
    } catch (...) {
        // Closed and reaped all the same; only its messages were not kept.
    }
}

std::string PrinterSpooler::device_cause(int error_number) const {
    return target_ + " (" + std::strerror(error_number) + ")";
}

std::string PrinterSpooler::spooler_cause(const Ending& ending) const {
    std::string cause = "the spooler \"" + target_.substr(1) + "\" " + exit_text(ending.exit);
    if (ending.spooler_not_started) cause += ": the shell could not find or run it";
    const std::string said = one_line(ending.messages);
    if (!said.empty()) cause += ": " + said;
    return FatalError::with_way_on(std::move(cause), spooler_way_on(ending));
}

std::string_view PrinterSpooler::spooler_way_on(const Ending& ending) const {
    // A first try on a machine without a print queue ends here: lp missing,
    // or lp with no default destination to send the sheet to.
    if (!is_system_spooler(std::string_view(target_).substr(1))) return {};
    if (ending.spooler_not_started) return "Install lp (Debian: cups-client), or set CORVAMEL_PRINTER to a file.";
    if (ending.spooler_failed && !ending.spooler_broke_off)
        return "Set CORVAMEL_PRINTER to a file, or to '|lp -d QUEUE' for a print queue (lpstat -d shows the "
               "default).";
    return {};
}

PrinterSpooler::Ending PrinterSpooler::shut_down() {
    Ending ending;
    if (fd_.close() != 0 && errno != EINTR) {
        ending.close_failed = true;
        ending.close_error = errno;
    }
    if (spooler_ >= 0) {
        const ChildExit exit = wait_for_child(std::exchange(spooler_, -1));
        ending.exit = exit;
        // A spooler that cannot be waited for counts as having ended well,
        // as nothing more can be learnt about it.
        ending.spooler_failed = !exit.succeeded() && exit.end != ChildExit::End::lost;
        if (spooler_messages_ && ending.spooler_failed)
            ending.messages = read_from_start(spooler_messages_.get(), messages_quoted);
        ending.spooler_broke_off = killed_by_broken_pipe(exit);
        // The shell's own answers for a command it could not find or run.
        ending.spooler_not_started = exit.exited_with(126) || exit.exited_with(127);
    }
    spooler_messages_.reset();
    return ending;
}

}  // namespace corvamel
