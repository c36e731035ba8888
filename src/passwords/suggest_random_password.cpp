// Item 2: the master file is loaded into a draw table of password slots and
// passwords are drawn from it at random until one is no longer than the
// maximum the user typed; the whole 16-character slot is offered and, on S,
// recorded as the selection.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/answer_parse.hpp"
#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "passwords/passwords.hpp"
#include "passwords/random_generator.hpp"
#include "passwords/selection_prompts.hpp"
#include "passwords/slot_table.hpp"

namespace corvamel {
namespace {

// Slots 0 to count - 1 hold the records; the two slots after them are never
// filled, and their code-0 characters make them 16 long, so never offered.
struct DrawTable {
    explicit DrawTable(int record_count)
        : records(record_count), slots(static_cast<std::size_t>(record_count) + 2) {}

    int records;
    SlotTable slots;
    // The length of the shortest non-empty candidate, 17 when there is none.
    std::size_t shortest = slot_width + 1;
};

void fill(Files& files, DrawTable& table) {
    const OpenChannel master = files.open_for_reading(1, data_file::master);
    std::string_view line;
    for (std::size_t k = 0; master.next_record_line(line); ++k) {
        if (k >= static_cast<std::size_t>(table.records)) throw FatalError("Subscript out of range");
        table.slots.store(k, trimmed(line));
        const std::size_t length = trimmed(table.slots.slot(k)).size();
        if (length > 0 && length < table.shortest) table.shortest = length;
    }
}

// The length screen: the maximum length, or nullopt for END.
std::optional<int> ask_max_length(Console& console) {
    for (;;) {
        console.clear_screen();
        console.move_to(1, 22);
        console.write_line("** Search for Random Password **");
        console.move_to(6, 22);
        console.write_line("Enter Max Characters");
        console.move_to(7, 22);
        console.write_text("Allowed in Password: ");
        const std::string answer = console.read_line();
        if (upper(answer) == "END") return std::nullopt;
        // The number the answer begins with; a value outside the 16-bit
        // range is refused like any other.
        const NumberAnswer length = parse_leading_number(trim(answer));
        if (length.verdict == NumberVerdict::accepted && length.value >= 2 && length.value <= 15)
            return length.value;
        console.move_to(9, 22);
        console.write_line("Please Enter a Value");
        console.move_to(10, 22);
        console.write_line(" Between 2 and 15");
        console.pause(2);
    }
}

// One search run: draws until a candidate of at most max_length characters
// comes up, and returns its slot. Draws of empty slots are not counted; a
// dot follows every 51 counted draws.
std::string_view search_run(Console& console, RandomGenerator& random, const DrawTable& table,
                            int max_length, int& draw_counter) {
    console.move_to(9, 22);
    console.write_text("Searching .");
    const float range = static_cast<float>(table.records + 1);
    for (;;) {
        const auto index = static_cast<std::size_t>(std::floor(range * random.next_random()));
        const std::string_view slot = table.slots.slot(index);
        const std::string_view candidate = trimmed(slot);
        if (candidate.empty()) continue;
        if (++draw_counter > 50) {
            draw_counter = 0;
            console.write_text(".");
        }
        if (candidate.size() <= static_cast<std::size_t>(max_length)) return slot;
    }
}

enum class Next { same_length, new_length, finish };

Next same_length_question(Console& console) {
    for (;;) {
        console.move_to(14, 22);
        console.write_text("Use Same Length Criteria (Y/N) ");
        const std::string key = upper(console.read_key());
        if (key == "Y") {
            const std::string blanks(49, ' ');
            const int rows[][2] = {{9, 11}, {10, 11}, {11, 20}, {12, 20}, {13, 20}, {14, 20}};
            for (const auto& at : rows) {
                console.move_to(at[0], at[1]);
                console.write_line(blanks);
            }
            return Next::same_length;
        }
        if (key == "N") return Next::new_length;
        console.move_to(15, 22);
        console.write_line("Please Enter \"Y\" or \"N\"");
        console.pause(1);
        console.move_to(15, 22);
        console.write_line(std::string(36, ' '));
    }
}

Next offer(Console& console, Files& files, std::string_view offered) {
    for (;;) {
        console.move_to(11, 22);
        console.write_text("How About: ");
        console.write_line(offered);
        console.move_to(12, 22);
        console.write_text("(S)ave, Try (A)gain, (M)enu");
        const std::string key = upper(console.read_key());
        if (key == "S") {
            write_selection(files, 1, offered);
            show_selected(console, 14, offered);
            return Next::finish;
        }
        if (key == "A") return same_length_question(console);
        if (key == "M") return Next::finish;
        console.move_to(15, 22);
        console.write_line("Please Enter \"S\", \"A\", Or \"M\"");
        console.pause(2);
        console.move_to(15, 22);
        console.write_line(std::string(34, ' '));
    }
}

void run_suggestion(Console& console, Files& files, RandomGenerator& random) {
    random.reseed_from_clock(console.time_of_day());
    const int record_count = files.count_records(data_file::master);
    // The table's last index, record count + 1, is a 16-bit number too.
    if (record_count >= INT16_MAX) throw FatalError("Overflow");
    DrawTable table(record_count);
    fill(files, table);

    int draw_counter = 0;  // kept across the search runs of this call
    for (;;) {
        const std::optional<int> max_length = ask_max_length(console);
        if (!max_length) return;
        // A run that can never succeed would draw for ever: it is not started.
        if (table.shortest > static_cast<std::size_t>(*max_length)) {
            console.move_to(11, 22);
            console.write_line("No Password(s) Found");
            console.pause(2);
            continue;
        }
        Next next;
        do {
            next = offer(console, files, search_run(console, random, table, *max_length, draw_counter));
        } while (next == Next::same_length);
        if (next == Next::finish) return;
    }
}

}  // namespace

void suggest_random_password(Console& console, Files& files, RandomGenerator& random) {
    console.show_soft_keys(false);
    run_suggestion(console, files, random);
}

}  // namespace corvamel
