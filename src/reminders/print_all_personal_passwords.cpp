// Option 1 of the print menu: the framed list of every pair in the personal
// file. A page holds its five header rows, 19 entries of two printed lines
// each and the closing row, then a form feed. The next page's header is
// printed before the end of the file is tested, so 19 pairs end with a page
// that holds only a header and a closing row, as does an empty file.
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "commands/printer.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "reminders/needed_files.hpp"
#include "reminders/reminders.hpp"
#include "reminders/sheet_rows.hpp"

namespace corvamel {
namespace {

constexpr std::int16_t entries_per_page = 19;

void print_page_header(Printer& printer) {
    print_sheet_row(printer, frame_row);
    print_sheet_row(printer, frame_row);
    print_sheet_row(printer, banner_row);
    print_sheet_row(printer, frame_row);
    print_sheet_row(printer, frame_row);
}

// A password longer than 13 characters or a name longer than 24 passes the
// next tab stop, so the rest of the entry goes to the next printed line.
void print_entry(Printer& printer, const std::string& password, const std::string& application) {
    printer.printer_tab_to(5);
    printer.printer_write_text("*");
    printer.printer_tab_to(25);
    printer.printer_write_text(password);
    printer.printer_tab_to(38);
    printer.printer_write_text("For");
    printer.printer_tab_to(50);
    printer.printer_write_text(application);
    printer.printer_tab_to(74);
    printer.printer_write_line("*");
    printer.printer_write_line();
}

}  // namespace

void print_all_personal_passwords(Console& console, Files& files, Printer& printer) {
    console.show_soft_keys(false);
    std::int16_t entries = 0;
    const OpenChannel personal = open_needed_file(files, 1, data_file::personal, no_personal_file_way_on);
    show_printing(console);
    for (;;) {
        print_page_header(printer);
        while (entries < entries_per_page) {
            if (personal.end_of_file()) {
                print_sheet_row(printer, frame_row);
                printer.printer_new_page();
                printer.printer_end_document();
                return;
            }
            const std::vector<std::string> pair = personal.read_fields(2);
            print_entry(printer, upper(pair[0]), upper(pair[1]));
            ++entries;
        }
        print_sheet_row(printer, frame_row);
        printer.printer_new_page();
        entries = 0;
    }
}

}  // namespace corvamel
