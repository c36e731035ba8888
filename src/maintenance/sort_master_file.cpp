#include "maintenance/sort_master_file.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "maintenance/elapsed_time_text.hpp"
#include "sorting/gap_sort.hpp"
#include "sorting/sort_table.hpp"

namespace corvamel {
namespace {

// Records are read as whole lines, not as fields, so that a comma or a
// leading double quote stays part of the password, and are kept whole
// however long; they are compared and written upper-cased.
SortTable load_sort_table(Files& files, std::int16_t lines) {
    SortTable table;
    table.reserve(static_cast<std::size_t>(lines) + 2);
    const OpenChannel master = files.open_for_reading(1, data_file::master);
    std::string_view line;
    while (master.next_record_line(line)) {
        // The file was counted a moment ago; one that grew past the count
        // meanwhile still may not pass the 16-bit counter.
        if (table.size() == 32767) throw FatalError("Overflow");
        table.add_upper(trimmed(line));
    }
    return table;
}

// The records in their new order, a few thousand to a call: one call
// through the file layer a record cost more than making the record.
void write_sorted(const SortTable& table, const OpenChannel& work) {
    constexpr std::size_t batch = 16 * 1024;
    std::string lines;
    lines.reserve(batch + 2 * slot_width);
    for (std::size_t slot = 0; slot < table.size(); ++slot) {
        table.append_record(slot, lines);
        lines += record_line_end;
        if (lines.size() >= batch) {
            work.append_lines(lines);
            lines.clear();
        }
    }
    if (!lines.empty()) work.append_lines(lines);
}

// The sort is timed in whole hundredths of a second, the resolution of the
// clock of the day, but on the monotonic clock, so that midnight or a clock
// that is set cannot come in between. (Rounded without llround, the one
// function of the mathematics library the program would need: loading that
// library is a cost of every start.)
long long hundredths(double seconds) {
    const double scaled = seconds * 100.0;
    return static_cast<long long>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);  // halves away from 0, as llround
}

}  // namespace

void sort_master_file(Console& console, Files& files) {
    console.show_soft_keys(false);
    // From the count to the rename no other copy changes the file: records
    // it added meanwhile would be lost by the rename.
    FolderLock::Held lock = files.lock_data_files();
    const std::int16_t lines = files.count_records(data_file::master);

    console.clear_screen();
    console.move_to(20, 2);
    console.write_text("Loading Sort Array ...");
    console.show_progress();
    SortTable table = load_sort_table(files, lines);

    console.move_to(21, 2);
    console.write_text("Sorting ");
    console.show_progress();
    const long long start = hundredths(console.monotonic_seconds());
    gap_sort(table, [&](int gap) {
        console.move_to(21, 2);
        console.write_text("Sorting Gap: ");
        console.write_number(gap);
        console.line_end();
        console.show_progress();
    });
    const long long end = hundredths(console.monotonic_seconds());

    console.move_to(22, 2);
    console.write_line("Sort Complete");

    // The work file is made anew before it is written, and closed before the
    // time is shown, so that a full disk stops the run here; it replaces the
    // master file only once it is complete, in one rename.
    OpenChannel work = files.open_work_file(1, data_file::sort_work);
    write_sorted(table, work);
    work.close();

    console.move_to(23, 2);
    console.write_text("Elapsed Sort Time: ");
    console.write_line(elapsed_time_text(static_cast<float>(end - start) / 100.0f));
    console.move_to(24, 2);
    console.write_line("Renaming Files...");
    console.show_progress();
    files.replace_with_work_file(1, data_file::sort_work, data_file::master);
    lock.reset();
    console.pause(4);
}

}  // namespace corvamel
