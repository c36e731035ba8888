#include "commands/command_interpreter.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "commands/child_output.hpp"
#include "system/child_process.hpp"
#include "console/console.hpp"
#include "commands/copy_command.hpp"
#include "console/cp437.hpp"
#include "core/fatal.hpp"
#include "system/descriptors.hpp"
#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

[[noreturn]] void cannot_start(int error) {
    if (error == ENOMEM) throw FatalError("Out of memory");
    throw FatalError("Illegal function call");
}

// A missing program is seen here too: glibc reports a failed exec through
// posix_spawn's result.
pid_t spawn(const std::vector<std::string>& argv, const SpawnFileActions* actions) {
    pid_t pid = -1;
    if (const int error = spawn_child(argv, actions, pid); error != 0) cannot_start(error);
    return pid;
}

// File actions that put the terminal on each of the child's standard
// streams that is not one already; none when every one is, or when there is
// no terminal to open.
class TerminalStreams {
public:
    TerminalStreams() {
        const bool streams_on_terminal[] = {isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1,
                                            isatty(STDERR_FILENO) == 1};
        if (streams_on_terminal[0] && streams_on_terminal[1] && streams_on_terminal[2]) return;
        terminal_ = UniqueFd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!terminal_) return;
        actions_.emplace();
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
            if (!streams_on_terminal[fd]) actions_->duplicate(terminal_.get(), fd);
    }

    const SpawnFileActions* actions() const { return actions_ ? &*actions_ : nullptr; }

private:
    UniqueFd terminal_;
    std::optional<SpawnFileActions> actions_;
};

bool wait_succeeded(pid_t pid) {
    const std::optional<int> status = wait_for_child(pid);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace

CommandInterpreter::CommandInterpreter(Console& console, Files& files) : console_(console), files_(files) {}

bool CommandInterpreter::run_command(std::string_view text) {
    if (text.size() > longest_command) throw FatalError("Illegal function call");
    if (is_copy_command(text)) return run_copy_command(console_, files_, text);

    const std::optional<std::string> comspec = environment("COMSPEC");
    if (text.empty()) {
        std::optional<std::string> shell = comspec ? comspec : environment("SHELL");
        return run_child({shell.value_or("/bin/sh")});
    }
    // Typed letters such as an e with an accent are code page 437 codes; the
    // shell and the file names it meets spell them in UTF-8.
    return run_child({comspec.value_or("/bin/sh"), "-c", cp437_text_to_utf8(text)});
}

bool CommandInterpreter::run_child(const std::vector<std::string>& argv) {
    // The terminal must show what the program drew before the child writes under it.
    console_.show_progress();
    // While a child runs, Ctrl+C and Ctrl+\ on its terminal are the child's
    // business: the program ignores them, as system(3) does.
    const InterruptsIgnored interrupts;
    if (console_.hand_over_terminal()) return run_on_terminal(argv);
    return run_into_model(argv);
}

bool CommandInterpreter::run_on_terminal(const std::vector<std::string>& argv) {
    // The program may have been started with its input or its error output
    // elsewhere (corvamel 2>log); the child still reads and writes the terminal.
    TerminalStreams streams;
    pid_t pid = -1;
    try {
        pid = spawn(argv, streams.actions());
    } catch (...) {
        console_.take_back_terminal();
        throw;
    }
    const bool succeeded = wait_succeeded(pid);
    if (const std::optional<std::pair<int, int>> cursor = console_.take_back_terminal())
        console_.place_cursor_left_by_child(cursor->first, cursor->second);
    return succeeded;
}

bool CommandInterpreter::run_into_model(const std::vector<std::string>& argv) {
    auto [output_end, child_end] = make_pipe();
    if (!output_end) cannot_start(errno);
    pid_t pid = -1;
    {
        SpawnFileActions actions;
        actions.open(STDIN_FILENO, "/dev/null", O_RDONLY);
        actions.duplicate(child_end.get(), STDOUT_FILENO);
        actions.duplicate(child_end.get(), STDERR_FILENO);
        pid = spawn(argv, &actions);
    }
    // The output ends when the child (and whatever it started) has closed its copies.
    child_end.reset();

    ChildOutput output(console_);
    char buffer[4096];
    for (;;) {
        const long got = read_some(output_end.get(), buffer, sizeof buffer);
        if (got <= 0) break;
        output.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    output.finish();
    output_end.reset();
    const bool succeeded = wait_succeeded(pid);
    console_.bring_cursor_into_text_area();
    return succeeded;
}

}  // namespace corvamel
