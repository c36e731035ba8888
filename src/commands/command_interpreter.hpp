// Runs the command interpreter: for interactive use (the empty text) or for
// one command line. "copy SOURCE TARGET" is run by the program itself;
// every other line goes to COMSPEC (else /bin/sh) as "-c TEXT", and the
// empty text starts COMSPEC, else $SHELL, else /bin/sh. Whatever the
// command writes stays on the screen.
//
// The child runs through the console (Console::run_child): on a terminal,
// on one the back end emulates, whose screen becomes the model when the
// child ends; without one (stream mode, tests) the child reads /dev/null
// and its output is written onto the model as a plain terminal would show
// it. Either way what the child wrote is in the screen model, so a repaint
// shows it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

    static constexpr std::size_t longest_command = 124;

private:
    bool run_child(const std::vector<std::string>& argv);

    Console& console_;
    Files& files_;
};

}  // namespace corvamel
