#include "commands/command_interpreter.hpp"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "commands/copy_command.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "core/fatal.hpp"

namespace corvamel {
namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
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
    const ChildExit exit = console_.run_child(argv);
    // A missing program is seen here too: glibc reports a failed exec
    // through posix_spawn's result.
    if (const int error = exit.start_error(); error != 0) {
        if (error == ENOMEM) throw FatalError("Out of memory");
        throw FatalError("Illegal function call");
    }
    return exit.succeeded();
}

}  // namespace corvamel
