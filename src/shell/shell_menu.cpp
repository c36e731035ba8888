/*
 * Runs a menu loop that redraws the whole screen on every turn, reads one line and acts on it. A
 * command, a cancelled prompt or a wrong answer leads back to the redraw; option 3 alone returns
 * to the caller.
 */
#include "shell/shell_menu.hpp"

#include <string>

#include "commands/command_interpreter.hpp"
#include "console/console.hpp"

namespace corvamel {
namespace {

void draw_shell_menu(Console& console) {
    console.clear_screen();
    console.move_to(6, 31);
    console.write_line("Dos Shell Menu ");
    console.move_to(8, 25);
    console.write_line("1.  Shell To Dos");
    console.move_to(9, 25);
    console.write_line("2.  Shell a Dos Command Only");
    console.move_to(10, 25);
    console.write_line("3.  Return To Main Menu");
    console.move_to(12, 25);
    console.write_text("Option (1-3):");
}

}  // namespace

void shell_menu(Console& console, CommandInterpreter& commands) {
    console.show_soft_keys(false);
    for (;;) {
        draw_shell_menu(console);
        // Compared as typed: letter case counts here.
        const std::string option = console.read_line();
        if (option == "1") {
            // An empty command line asks for the interactive interpreter; an empty answer under
            // option 2 makes the same call.
            commands.run_command("");
        } else if (option == "2") {
            console.move_to(14, 25);
            console.write_text("Enter Dos Command > ");
            const std::string command = console.read_line();
            // Goes back to the menu without running anything. The match is exact, so "end" is run
            // as a command.
            if (command == "End") continue;
            commands.run_command(command);
            console.move_to(24, 26);
            console.write_line("Press Any Key to Return");
            // Holds the command's output on the screen, which the next turn of the loop clears.
            console.read_key();
        } else if (option == "3") {
            return;
        } else {
            console.move_to(16, 25);
            console.write_line("Invallid Option");
            console.pause(1);
        }
    }
}

}  // namespace corvamel
