// The reminder sheets: the print menu (main-menu item 5), the deletion of
// the personal file, and the two printed sheets. The personal file
// "PerPass.dat" holds one quoted pair a line: password, application name.
#pragma once

namespace corvamel {

class CommandInterpreter;
class Console;
class Files;
class Printer;

// The introduction page, then the menu of the four options until option 4
// (or the single sheet's request for the main menu).
void print_menu(Console& console, Files& files, Printer& printer, CommandInterpreter& commands);

// Option 3: backs the personal file up to "perpass.bak" and deletes it, once
// the user confirms and the copy succeeded.
void delete_personal_file(Console& console, Files& files, CommandInterpreter& commands);

// Option 1: every pair of the personal file, upper-cased, 19 to a page.
void print_all_personal_passwords(Console& console, Files& files, Printer& printer);

// Option 2: confirms the selected password, optionally pairs it with an
// application in the personal file, and prints its framed sheet. Returns
// true when the user asked to go straight back to the main menu.
bool print_single_sheet(Console& console, Files& files, Printer& printer);

}  // namespace corvamel
