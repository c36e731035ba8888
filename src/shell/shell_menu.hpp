// Main-menu item 6: the command interpreter for interactive use, or one
// command line and a key to come back, without leaving the program.
#pragma once

namespace corvamel {

class CommandInterpreter;
class Console;

void shell_menu(Console& console, CommandInterpreter& commands);

}  // namespace corvamel
