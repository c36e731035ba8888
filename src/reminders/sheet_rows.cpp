/*
 * Prints one row of a sheet at its fixed column, and shows two screen messages with a pause of 1
 * after each, sending nothing to the printer itself.
 */
#include "reminders/sheet_rows.hpp"

#include "console/console.hpp"
#include "commands/printer.hpp"

namespace corvamel {

void print_sheet_row(Printer& printer, std::string_view text) {
    printer.printer_tab_to(5);
    printer.printer_write_line(text);
}

void show_printing(Console& console) {
    console.move_to(21, 2);
    console.write_line("Loading Print Routines..");
    console.pause(1);
    console.move_to(22, 2);
    console.write_line("Printing....");
    console.pause(1);
}

}  // namespace corvamel
