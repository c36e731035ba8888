/*
 * Copies the master file's good records to a work file, which then takes the master file's name.
 * The counts of lines read and records kept go back to the screen routine, which reports their
 * difference. The replacement comes after the loop, so an error thrown while reading or counting
 * leaves before it.
 */
#include "maintenance/clean_master_file.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"

namespace corvamel {
namespace {

// A 16-bit counter one up; past 32,767 the program stops.
void count_one(std::int16_t& counter) {
    // Tested before the step, so the counter never wraps: the 32,768th line throws.
    if (counter == 32767) throw FatalError("Overflow");
    ++counter;
}

bool bad_record(std::string_view record) { return record.empty() || record == "0"; }

struct Counts {
    std::int16_t lines = 0;
    std::int16_t kept = 0;
};

Counts clean_up(Console& console, Files& files) {
    console.move_to(14, 10);
    console.write_text("Cleaning up File ");
    console.show_progress();
    // From the read to the rename no other copy changes the file.
    const FolderLock::Held lock = files.lock_data_files();
    OpenChannel master = files.open_for_reading(1, data_file::master);
    // Made anew: lines of an interrupted run must not reach the master file.
    const OpenChannel work = files.open_work_file(2, data_file::clean_work);
    Counts counts;
    std::int16_t dots = 0;
    std::string_view line;
    while (master.next_record_line(line)) {
        if (dots == 1000) {
            console.write_text(".");
            console.show_progress();
            dots = 0;
        }
        ++dots;
        count_one(counts.lines);
        // The test and the copy both use the trimmed text: a 0 with blanks around it is dropped,
        // while 00 stays.
        const std::string_view record = trimmed(line);
        if (bad_record(record)) continue;
        work.append_line(record);
        count_one(counts.kept);
    }
    master.close();
    files.replace_with_work_file(2, data_file::clean_work, data_file::master);
    return counts;
}

}  // namespace

void clean_master_file(Console& console, Files& files) {
    console.clear_screen();
    console.move_to(1, 22);
    console.write_line("** Clean Up Master File **");
    console.move_to(6, 10);
    console.write_line("This Proceedure Will Remove all");
    console.move_to(7, 10);
    console.write_line("Blank Records, 0's, and all Other");
    console.move_to(8, 10);
    console.write_line("Garbage that may have Collected");
    console.move_to(9, 10);
    console.write_line("in the Master File.");
    console.move_to(11, 10);
    console.write_text("Continue (Y/N): ");
    const std::string answer = upper(console.read_line());
    if (answer == "N") return;

    Counts counts;
    // An answer other than Y or N, an empty one too, leaves the file alone and reports from counts
    // still at zero.
    if (answer == "Y") counts = clean_up(console, files);
    const int removed = counts.lines - counts.kept;
    console.move_to(16, 10);
    if (removed == 0) {
        console.write_line("No Bad Records Were Found");
    } else {
        console.write_number(removed);
        console.write_line(" Bad Records Removed");
    }
    console.pause(2);
}

}  // namespace corvamel
