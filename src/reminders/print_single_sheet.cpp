// Option 2 of the print menu: confirms the selected password, optionally
// pairs it with the application it protects (one record appended to the
// personal file), and prints its framed reminder sheet. The sheet keeps the
// password and the name as they are; only the list of all pairs upper-cases.
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "commands/printer.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "reminders/needed_files.hpp"
#include "reminders/reminders.hpp"
#include "reminders/selection_text.hpp"
#include "reminders/sheet_rows.hpp"

namespace corvamel {
namespace {

std::string without_trailing_blanks(std::string text) {
    const std::size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Y or N; any other key is answered and the question asked again.
std::string confirm_password(Console& console, const std::string& shown) {
    for (;;) {
        console.move_to(6, 20);
        console.write_text("Is (");
        console.write_text(shown);
        console.write_text(") the correct password (Y/N) ");
        const std::string key = upper(console.read_key());
        if (key == "Y" || key == "N") return key;
        console.move_to(8, 20);
        console.write_line("Please enter \"Y\" or \"N\"");
        console.pause(2);
    }
}

void send_back_to_main_menu(Console& console) {
    console.move_to(8, 20);
    console.write_line("You must first select a password using ");
    console.move_to(9, 20);
    console.write_line("Main Menu options (1-3), Press any key ");
    console.move_to(10, 20);
    console.write_line("         for Main Menu Now         ");
    console.read_key();
}

// The password as the selected-password file gives it field by field; it is
// what goes into the personal file.
std::string read_field_password(Files& files) {
    const OpenChannel selection = open_needed_file(files, 1, data_file::selection, no_selection_way_on);
    std::string field;
    while (!selection.end_of_file()) field = trim(selection.read_fields(1).front());
    return field;
}

// A quoted field ends at the first double quote and a record at its line
// end, so a text holding one would read back as something else: such a pair
// is not stored. Returns the message that says why, or nothing.
std::string_view refusal(std::string_view password, std::string_view application) {
    const auto holds = [&](char ch) {
        return password.find(ch) != std::string_view::npos || application.find(ch) != std::string_view::npos;
    };
    if (holds('"')) return "Quotes Can Not Be Stored";
    if (holds('\r') || holds('\n')) return "Line Ends Can Not Be Stored";
    return {};
}

// Asks for the application's name until the user says it is correct, and
// appends the pair on Y. Returns the name as typed last.
std::string add_to_personal_file(Console& console, Files& files) {
    const std::string password = read_field_password(files);
    OpenChannel personal = files.open_for_appending(1, data_file::personal);
    for (;;) {
        console.move_to(10, 10);
        console.write_text("     Selected Password: ");
        console.write_line(password);
        console.move_to(11, 10);
        console.write_text("Associated Application: ");
        const std::string application = console.read_line();
        console.move_to(13, 10);
        console.write_text("Is all Correct (Y/N)");
        const std::string key = upper(console.read_key());
        if (key == "N") {
            console.move_to(11, 10);
            console.write_line(std::string(48, ' '));
            console.move_to(13, 10);
            console.write_line(std::string(32, ' '));
            continue;
        }
        if (key == "Y") {
            const std::string_view why = refusal(password, application);
            console.move_to(15, 10);
            if (!why.empty()) {
                console.write_line(why);
                console.pause(2);
            } else {
                console.write_line("Adding Record to File ...");
                console.pause(1);
                personal.write_quoted_fields({password, application});
            }
            personal.close();
        }
        return application;
    }
}

// The box under the banner: the password and the name start at printer
// column 36 and its right side stands at column 54 (pushed to the next line
// by a text longer than 18 characters).
void print_sheet(Printer& printer, const std::string& password, const std::string& application) {
    print_sheet_row(printer, frame_row);
    print_sheet_row(printer, frame_row);
    print_sheet_row(printer, banner_row);
    print_sheet_row(printer, frame_row);
    print_sheet_row(printer, "*********************                            *********************");
    print_sheet_row(printer, "                    *                            *");
    const auto boxed = [&](const std::string& text) {
        printer.printer_tab_to(5);
        printer.printer_write_text("                    *          ");
        printer.printer_write_text(text);
        printer.printer_tab_to(54);
        printer.printer_write_line("*");
    };
    boxed(password);
    print_sheet_row(printer, "                    *           For              *");
    boxed(application);
    print_sheet_row(printer, "                    ******************************");
}

void print_or_exit(Console& console, Printer& printer, const std::string& password,
                   const std::string& application) {
    for (;;) {
        console.move_to(10, 10);
        console.write_line(std::string(47, ' '));
        console.move_to(11, 10);
        console.write_line(std::string(47, ' '));
        console.move_to(13, 10);
        console.write_line(std::string(40, ' '));
        console.move_to(15, 10);
        console.write_line(std::string(40, ' '));
        console.move_to(10, 20);
        console.write_text("(P)rint, (E)xit");
        const std::string key = upper(console.read_key());
        if (key == "P") {
            show_printing(console);
            print_sheet(printer, password, application);
            printer.printer_new_page();
            printer.printer_end_document();
            return;
        }
        if (key == "E") {
            console.pause(1);
            return;
        }
        console.move_to(12, 20);
        console.write_line("Please Enter \"P\" or \"E\"");
        console.pause(1);
        console.move_to(12, 20);
        console.write_line(std::string(49, ' '));
    }
}

}  // namespace

bool print_single_sheet(Console& console, Files& files, Printer& printer) {
    console.show_soft_keys(false);
    const std::string selection = read_selection_text(files);
    if (selection.empty()) {
        console.move_to(12, 20);
        console.write_line("NO PASSWORD IS CURRENTLY SELECTED");
        console.pause(3);
        return false;
    }
    console.clear_screen();
    console.move_to(1, 22);
    console.write_line("** Print Single Reminder Sheet **");
    const std::string shown = without_trailing_blanks(without_quotes(selection));

    if (confirm_password(console, shown) == "N") {
        send_back_to_main_menu(console);
        return true;
    }

    std::string application;
    console.move_to(7, 20);
    console.write_text("Add Selected Password to personal file (Y/N) ");
    const std::string key = upper(console.read_key());
    if (key == "N") {
        console.move_to(9, 20);
        console.write_text(" Associate (");
        console.write_text(shown);
        console.write_text(") with :");
        application = console.read_line();
        if (upper(application) == "END") return false;
    } else if (key == "Y") {
        application = add_to_personal_file(console, files);
    }

    print_or_exit(console, printer, shown, application);
    return false;
}

}  // namespace corvamel
