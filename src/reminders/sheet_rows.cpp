#include "reminders/sheet_rows.hpp"

#include "console/printer.hpp"

namespace corvamel {

void print_sheet_row(Printer& printer, std::string_view text) {
    printer.printer_tab_to(5);
    printer.printer_write_line(text);
}

}  // namespace corvamel
