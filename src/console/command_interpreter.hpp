// Runs the command interpreter: for interactive use (the empty text) or for
// one command line. "copy SOURCE TARGET" is run by the program itself;
// every other line goes to COMSPEC (else /bin/sh) as "-c TEXT". Whatever
// the command writes stays on the screen.
#pragma once

#include <string_view>

namespace corvamel {

class Console;
class Files;

class CommandInterpreter {
public:
    CommandInterpreter(Console& console, Files& files);

    // Returns true when the command succeeded (for copy: the file was
    // copied; for other commands: exit status 0). Callers that follow the
    // original program ignore it. Texts over 124 characters and an
    // interpreter that cannot be started stop the program.
    bool run_command(std::string_view text);

private:
    Console& console_;
    Files& files_;
};

}  // namespace corvamel
