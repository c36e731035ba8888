/*
 * Shows the name and the copying line before calling copy, waits for it to return, and picks the
 * closing word from its result. An exception from copy passes through, and no result line is
 * written.
 */
#include "maintenance/copy_routine.hpp"

#include <string>

#include "console/console.hpp"

namespace corvamel {

void run_copy_routine(Console& console, std::string_view name, std::string_view copying,
                      const std::function<bool()>& copy) {
    console.clear_screen();
    console.move_to(21, 2);
    console.write_line("Loading " + std::string(name) + " Routines ");
    console.pause(1);
    console.move_to(22, 2);
    console.write_line(copying);

    const bool worked = copy();

    console.pause(2);
    console.move_to(24, 2);
    console.write_line(std::string(name) + (worked ? " Complete" : " Failed"));
    console.pause(2);
}

// The names go in as they are, without quotes.
std::string copy_line(std::string_view from, std::string_view to) {
    std::string line = "Copy ";
    line += from;
    line += ' ';
    line += to;
    return line;
}

}  // namespace corvamel
