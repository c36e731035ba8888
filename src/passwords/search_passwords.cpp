// Item 1: the master-file passwords of a given length, first letter or both
// are collected into a match table of password slots and shown on request
// in pages of three columns, nine rows a page; the password then typed is
// recorded as the selection.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "passwords/dotted_rule.hpp"
#include "passwords/passwords.hpp"
#include "passwords/selection_prompts.hpp"
#include "passwords/slot_table.hpp"

namespace corvamel {
namespace {

constexpr std::size_t match_slots = 2001;
// The scan stops at the first match past this many (the message names 2000).
constexpr int match_limit = 1500;
constexpr int rows_per_page = 9;

struct Criteria {
    int length = 0;      // 0: no length criterion
    std::string letter;  // empty: no letter criterion; compared whole with the first character
};

// The record is compared as it stands: only the typed letter was upper-cased.
bool meets(std::string_view record, const Criteria& criteria) {
    if (criteria.length != 0 && (criteria.length < 0 || record.size() != static_cast<std::size_t>(criteria.length)))
        return false;
    if (!criteria.letter.empty() && record.substr(0, 1) != criteria.letter) return false;
    return true;
}

enum class Answer { search, no_search, again };

Answer ask_criteria(Console& console, Criteria& criteria) {
    console.clear_screen();
    console.move_to(1, 22);
    console.write_line("**  Search Password Database  **");
    console.move_to(6, 30);
    console.write_text("Length of Password: ");
    criteria.length = console.read_line_number();
    console.move_to(7, 22);
    console.write_text("Starting Character (Enter for None): ");
    criteria.letter = upper(console.read_line());
    console.move_to(9, 22);
    console.write_text("Is All Correct (Y/N)");
    if (upper(console.read_key()) != "Y") return Answer::no_search;

    console.move_to(10, 22);
    console.write_line("Searching ....");
    if (criteria.length == 0 && criteria.letter.empty()) {
        console.move_to(12, 22);
        console.write_line("Invallid  Criteria");
        console.move_to(13, 22);
        console.write_line(" Please Try Again");
        console.pause(3);
        return Answer::again;
    }
    return Answer::search;
}

// Fills the table from slot 0; returns the match count, or -1 when the
// limit was passed.
int scan(Files& files, const Criteria& criteria, SlotTable& table) {
    int count = 0;
    const OpenChannel master = files.open_for_reading(1, data_file::master);
    std::string_view line;
    while (master.next_record_line(line)) {
        const std::string_view record = trimmed(line);
        if (!meets(record, criteria)) continue;
        table.store(static_cast<std::size_t>(count), record);
        if (++count > match_limit) return -1;
    }
    return count;
}

void show_too_many(Console& console) {
    // Each line end on row 24 moves the text area up: the three lines end
    // on rows 21 to 23.
    for (std::string_view line : {"More than 2000 Passwords Match", "Your Criteria, Begin New Search ",
                                  "From the Main Menu."}) {
        console.move_to(24, 2);
        console.write_line(line);
    }
    console.pause(6);
}

void draw_page_head(Console& console, int page) {
    console.clear_screen();
    console.move_to(1, 27);
    console.write_text("** Search Results **");
    console.write_spaces(20);
    console.write_text(" Page #");
    console.write_number(page);
    console.write_line();
    console.move_to(3, 5);
    // Later pages: one column on, one more dot (appended in place: GCC 12
    // takes `" " + std::string` for a copy that may overlap itself and warns,
    // -Wrestrict, at -O2 and above).
    std::string rule = page == 1 ? std::string() : std::string(1, ' ');
    rule += dotted_rule();
    if (page > 1) rule += '.';
    console.write_line(rule);
}

void show_pages(Console& console, Files& files, const SlotTable& table, int count) {
    int page = 1;
    int rows = 0;
    draw_page_head(console, page);
    for (int row_start = 0; row_start < count; row_start += 3) {
        const auto first = static_cast<std::size_t>(row_start);
        console.tab_to(14);
        console.write_text(table.slot(first));
        console.tab_to(34);
        console.write_text(table.slot(first + 1));
        console.tab_to(52);
        console.write_line(table.slot(first + 2));
        console.write_line();
        if (++rows < rows_per_page) continue;
        // The number of the last password on the page, counted from 1.
        const int last_shown = std::min(row_start + 3, count);
        if (page_prompt(console, files, last_shown, count, 1, false) == PagePromptOutcome::finished) return;
        rows = 0;
        draw_page_head(console, ++page);
    }
    end_of_list_prompt(console, files, 1);
}

void run_search(Console& console, Files& files) {
    files.count_records(data_file::master);  // read through once; a missing file stops here
    SlotTable table(match_slots);
    Criteria criteria;
    Answer answer;
    while ((answer = ask_criteria(console, criteria)) == Answer::again) {
    }
    int count = 0;
    if (answer == Answer::search) {
        count = scan(files, criteria, table);
        if (count < 0) {
            show_too_many(console);
            return;
        }
    }
    if (count == 0) {
        console.move_to(12, 22);
        console.write_line("No Password(s) Found");
        console.pause(2);
        return;
    }
    console.move_to(12, 22);
    console.write_number(count);
    console.write_line(" Password(s) Match Your Criteria");
    console.move_to(14, 22);
    console.write_text("(L)ist, (E)xit :");
    if (upper(console.read_key()) != "L") return;
    show_pages(console, files, table, count);
}

}  // namespace

void search_passwords(Console& console, Files& files) {
    console.show_soft_keys(false);
    run_search(console, files);
}

}  // namespace corvamel
