// Item 4: typed passwords are confirmed, tested against every record of the
// master file (equal after trimming and upper-casing both sides) and
// appended upper-cased as its new last line. "Ref #" is the number of
// records the master file holds.
//
// Another copy of the program may add to the same file meanwhile: the test,
// the count it gives and the append are made as one change, under the
// folder's lock, on the file as it is then.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "passwords/passwords.hpp"

namespace corvamel {
namespace {

struct Scan {
    bool holds = false;
    int records = 0;  // up to the match, or all of them
};

// One pass: the duplicate test and the count. The count is a 16-bit number:
// a 32,768th line stops the program, as counting it would.
Scan scan_master_file(Files& files, std::string_view answer) {
    const std::string key = upper(trim(answer));
    const OpenChannel master = files.open_for_reading(1, data_file::master);
    Scan scan;
    std::string_view line;
    while (master.next_record_line(line)) {
        if (scan.records == INT16_MAX) throw FatalError("Overflow");
        ++scan.records;
        if (same_password(line, key)) {
            scan.holds = true;
            break;
        }
    }
    return scan;
}

// Appends the answer unless the file holds it; false for a duplicate.
bool add_if_new(Files& files, std::string_view answer, int& record_count) {
    const FolderLock::Held lock = files.lock_data_files();
    const Scan scan = scan_master_file(files, answer);
    if (scan.holds) return false;
    record_count = scan.records;
    // Stop before a 32,768th line is written, since no function could count
    // the master file after it.
    if (record_count == INT16_MAX) throw FatalError("Overflow");
    OpenChannel master = files.open_for_appending(1, data_file::master);
    master.append_line(upper(answer));
    master.close();
    ++record_count;
    return true;
}

void draw_entry_screen(Console& console, int record_count) {
    console.clear_screen();
    console.move_to(1, 19);
    console.write_line("** Enter New Password(s) to the Master File **");
    console.move_to(2, 19);
    console.write_line("            Type \"END\" to Quit   ");
    console.move_to(6, 25);
    console.write_text("Ref #");
    console.write_number(record_count);
    console.write_line();
    console.move_to(7, 25);
    console.write_text("Password: ");
}

// Y or N to "Is all Correct"; any other key is refused and the question
// asked again in place.
bool confirmed(Console& console) {
    for (;;) {
        console.move_to(10, 25);
        console.write_text("Is all Correct (Y/N) ");
        const std::string key = upper(console.read_key());
        if (key == "Y") return true;
        if (key == "N") {
            console.move_to(14, 15);
            console.write_line("Please Re-Enter it Correctly");
            console.pause(2);
            return false;
        }
        console.move_to(14, 15);
        console.write_line("Please Hit \"Y\" or \"N\" ");
        console.pause(2);
        console.move_to(14, 15);
        console.write_line(std::string(40, ' '));
    }
}

void show_duplicate(Console& console, std::string_view answer) {
    console.move_to(16, 28);
    console.write_line("Duplicate Password ");
    console.move_to(17, 28);
    console.write_text("* ");
    console.write_text(answer);
    console.write_line(" * Already Exists in File ");
    console.move_to(19, 30);
    console.write_line("Press Any Key To Retry");
    console.read_key();
}

}  // namespace

void add_passwords(Console& console, Files& files) {
    console.show_soft_keys(false);
    console.clear_screen();
    int record_count = files.count_records(data_file::master);
    for (;;) {
        draw_entry_screen(console, record_count);
        const std::string answer = console.read_line();
        if (upper(answer) == "END") break;
        // Blanks alone count as empty, also typed between double quotes.
        if (trimmed(answer).empty()) {
            console.move_to(10, 25);
            console.write_line("You Must Enter At Least One Character");
            console.pause(2);
            continue;
        }
        if (!confirmed(console)) continue;
        // The key for "Press Any Key To Retry" is waited for without the lock.
        if (!add_if_new(files, answer, record_count)) show_duplicate(console, answer);
    }
}

}  // namespace corvamel
