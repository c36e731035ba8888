// Main-menu item 6: the command interpreter for interactive use, or one
// command line and a key to come back, without leaving the program.
#pragma once

namespace corvamel {

class CommandInterpreter;
class Console;
class Files;

void shell_menu(Console& console, Files& files, CommandInterpreter& commands);

}  // namespace corvamel
