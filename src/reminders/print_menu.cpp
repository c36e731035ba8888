// Main-menu item 5: a page of explanation, then the print menu, which shows
// the selected password (read afresh on every pass) and runs the sheets and
// the deletion of the personal file.
#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/files.hpp"
#include "reminders/reminders.hpp"
#include "reminders/selection_text.hpp"

namespace corvamel {
namespace {

// One line of a fixed screen; the row comes before the column, as in move_to.
struct Placed {
    int row;
    int column;
    const char* text;
};

// The text ends at row 14 because show_introduction puts its key question on row 15.
constexpr Placed introduction[] = {
    {1, 22, "Print Password Reminder Sheet"},
    {4, 12, "This proceedure will allow you to print out"},
    {5, 12, "a reminder sheet, which may be put in a safe"},
    {6, 12, "place in case you might forget what your password(s)"},
    {7, 12, "are.  It will also allow you to associate it with"},
    {8, 12, "the application it is going to protect.  Also the "},
    {9, 12, "information will be written to a file, so that you"},
    {10, 12, "can accuratly maintain a list of all the passwords "},
    {11, 12, "you use, and where you use them.  Your password will "},
    {12, 12, "be added to the file when you select #2 from the Print Menu. "},
    {13, 12, "First a password must be selected, if you have not done so, "},
    {14, 12, "Exit now and select one using the menu options (1-3)."},
};

// True when the user chose to continue into the menu.
bool show_introduction(Console& console) {
    console.show_soft_keys(false);
    console.clear_screen();
    for (const Placed& line : introduction) {
        console.move_to(line.row, line.column);
        console.write_line(line.text);
    }
    console.move_to(15, 10);
    console.write_text("(C)ontinue, (E)xit:");
    // Any key but C, in either case, counts as an exit, not just E.
    return upper(console.read_key()) == "C";
}

// The selection as the menu shows it; warns when nothing is selected.
std::string displayed_selection(Console& console, Files& files) {
    const std::string selection = read_selection_text(files);
    if (selection.empty()) {
        console.move_to(12, 20);
        console.write_line("NO PASSWORD IS CURRENTLY SELECTED");
        console.pause(3);
        // A label for the menu only: nothing is stored, so option 2 reads the selection itself and
        // meets the empty one again.
        return "None Selected";
    }
    // The quotes come off first, because around a padded slot, such as CAT with 13 blanks, they
    // would shield the blanks from trim.
    return trim(without_quotes(selection));
}

void draw_menu(Console& console, const std::string& selection) {
    // Needed on every pass: delete_personal_file leaves its question on rows 18 and 19, and the
    // wrong-key message stays on row 14.
    console.clear_screen();
    console.move_to(1, 27);
    console.write_line("Print Password Menu");
    console.move_to(6, 17);
    console.write_line("1.  Print 1 reminder sheet that contains all ");
    console.move_to(7, 17);
    console.write_line("    Passwords that are in your personal file.");
    console.move_to(8, 17);
    console.write_line("2.  Add Selected Password to personal file and/or ");
    console.move_to(9, 17);
    // This text fills columns 17 to 46, so the selection starts at 47; one of 16 characters ends
    // at 62 and the closing text at 69.
    console.write_text("    Print Reminder Sheet for (");
    console.write_text(selection);
    console.write_line(") only.");
    console.move_to(10, 17);
    console.write_line("3.  Delete Personal Password file.");
    console.move_to(11, 17);
    console.write_line("4.  Exit to Main Menu.");
    console.move_to(13, 20);
    console.write_line("    Option (1-4):");
}

}  // namespace

void print_menu(Console& console, Files& files, Printer& printer, CommandInterpreter& commands) {
    if (!show_introduction(console)) return;
    for (;;) {
        // The argument is evaluated before draw_menu clears the screen, so the warning about a
        // missing selection shows over the previous screen and its pause ends before the menu
        // appears.
        draw_menu(console, displayed_selection(console, files));
        const std::string key = upper(console.read_key());
        if (key == "1") {
            print_all_personal_passwords(console, files, printer);
        } else if (key == "2") {
            // True means the user answered N to the password shown and was sent to the main menu.
            // Other endings, such as END, a missing selection or a printed sheet, give false and
            // the menu is drawn again.
            if (print_single_sheet(console, files, printer)) return;
        } else if (key == "3") {
            delete_personal_file(console, files, commands);
        } else if (key == "4") {
            return;
        } else {
            console.move_to(14, 20);
            console.write_line("Please enter 1-4");
            console.pause(2);
        }
    }
}

}  // namespace corvamel
