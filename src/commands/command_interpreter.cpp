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

bool exited_well(std::optional<int> status) { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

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
    const std::optional<Backend::ChildRun> run = console_.run_child_on_terminal(argv);
    if (!run) {
        ChildOutput output(console_);
        return run_into_model(argv, output);
    }
    if (run->start_error != 0) cannot_start(run->start_error);
    console_.take_child_screen(run->screen);
    return exited_well(run->wait_status);
}

bool CommandInterpreter::run_into_model(const std::vector<std::string>& argv, ChildOutput& output) {
    // Ctrl+C and Ctrl+\ on a terminal the program shares with the child
    // are the child's business: the program ignores them, as system(3) does.
    const InterruptsIgnored interrupts;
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
    child_end.reset();
    const std::optional<int> status =
        collect_child_output(pid, output_end.get(), [&output](std::string_view bytes) { output.feed(bytes); });
    output.finish();
    console_.bring_cursor_into_text_area();
    return exited_well(status);
}

}  // namespace corvamel
