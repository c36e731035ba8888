#include "app/main_menu.hpp"

#include <array>
#include <string_view>

#include "app/dispatch_table.hpp"
#include "app/session.hpp"
#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/files.hpp"

namespace corvamel {
namespace {

// The start-up picture: rows 12-19, each written from column 10 as 57
// characters. Each entry places a character at a screen column.
struct Mark {
    // Must lie in 10 to 66, the columns a row covers: column 58 becomes index 48.
    int column;
    char ch;
};

using PictureRow = std::array<char, 57>;

PictureRow picture_row(std::initializer_list<Mark> marks, char fill = ' ') {
    PictureRow row;
    row.fill(fill);
    for (const Mark& mark : marks) row[static_cast<std::size_t>(mark.column - 10)] = mark.ch;
    return row;
}

void draw_start_up_picture(Console& console) {
    const PictureRow rows[] = {
        picture_row({{58, '*'}, {60, '*'}}),
        picture_row({{56, '*'}, {62, '*'}}),
        picture_row({{58, '*'}, {60, '*'}}),
        picture_row({{47, '/'}, {48, '\\'}}),
        picture_row({{45, '/'}, {50, '\\'}, {58, '/'}, {59, '\\'}}),
        picture_row({{43, '/'}, {52, '\\'}, {56, '/'}, {61, '\\'}}),
        picture_row({{41, '/'}, {54, '\\'}, {63, '\\'}}),
        picture_row({{39, '/'}, {65, '\\'}}, '_'),
    };
    int row = 12;
    for (const PictureRow& text : rows) {
        console.move_to(row++, 10);
        console.write_line(std::string_view(text.data(), text.size()));
    }
}

void draw_main_menu(Console& console) {
    console.move_to(1, 29);
    console.write_line("** Corvamel 1.0 **");
    console.move_to(6, 26);
    console.write_line("    M a i n   M e n u");
    console.move_to(8, 19);
    console.write_line("1.  Search for a Password by Length and\\or Begining Letter  ");
    console.move_to(9, 19);
    console.write_line("2.  Randomly Search for a Password");
    console.move_to(10, 19);
    console.write_line("3.  List all Existing Passwords");
    console.move_to(11, 19);
    console.write_line("4.  Add a new Password to the Master File");
    console.move_to(12, 19);
    console.write_line("5.  Print Password Reminder Sheet");
    console.move_to(13, 19);
    console.write_line("6.  Dos Shell");
    console.move_to(14, 19);
    console.write_line("7.  EXIT Corvamel");
    console.move_to(16, 19);
    console.write_text("    Option (1-7) :");
}

}  // namespace

void start_up(Session& session) {
    Console& console = session.console;
    console.set_colours(7, 1);
    console.clear_screen();
    draw_start_up_picture(console);
    console.pause(4);
    // A key that cut the picture short is not the start of the first answer.
    console.discard_key();
    console.set_colours(7, 1);
    console.clear_screen();
    main_menu(session);
}

void main_menu(Session& session) {
    Console& console = session.console;
    console.define_soft_key(2, "Backup\r");
    console.define_soft_key(3, "Restore\r");
    console.define_soft_key(4, "Sort\r");
    console.define_soft_key(5, "Clean\r");
    for (;;) {
        console.show_soft_keys(true);
        console.clear_screen();
        draw_main_menu(console);
        const std::string answer = upper(console.read_line());
        bool dispatched = false;
        for (const MenuEntry& entry : dispatch_table()) {
            if (entry.answer == answer) {
                const AfterOperation after = entry.run(session);
                // Whatever the function left open is written out and closed
                // here, and a write that fails stops the program now, not
                // later in some other function.
                session.files.close_all_files();
                if (after == AfterOperation::end_program) return;
                dispatched = true;
                break;
            }
        }
        if (!dispatched) {
            console.move_to(20, 23);
            console.write_line("Option Not Available");
            console.pause(2);
        }
    }
}

// A return and not an exception: the first exception a process throws
// makes the unwinder read its tables, a sixtieth of a start-to-exit run.
AfterOperation confirm_exit(Console& console) {
    console.show_soft_keys(false);
    for (;;) {
        console.clear_screen();
        console.move_to(12, 28);
        console.write_text("Are You Sure (Y/N) :");
        const std::string key = upper(console.read_key());
        if (key == "Y") {
            console.clear_screen();
            return AfterOperation::end_program;
        }
        if (key == "N") return AfterOperation::back_to_menu;
    }
}

}  // namespace corvamel
