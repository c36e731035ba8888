// Item 3: the master file read record by record and shown in four columns,
// 33 records a page, from its first record or from the first record that
// begins with a typed letter; the password then typed is recorded as the
// selection on channel 2 while channel 1 still holds the master file.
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

namespace corvamel {
namespace {

// The page fill goes up by 0.25 a record and the prompt comes when it
// exceeds 8.0: after the 33rd record of a page, not the 32nd.
constexpr int records_per_page = 33;
constexpr int selection_channel = 2;

void finish_head(Console& console, int page) {
    console.write_spaces(15);
    console.write_text(" Page #");
    console.write_number(page);
    console.write_line();
    console.move_to(2, 22);
    console.write_line("      Type \"END\" To Exit");
    console.move_to(3, 5);
    console.write_line(dotted_rule());
}

void draw_all_head(Console& console, int page) {
    console.clear_screen();
    console.move_to(1, 22);
    console.write_text("** List All Records in File **");
    finish_head(console, page);
}

void draw_letter_head(Console& console, std::string_view letter) {
    console.clear_screen();
    console.move_to(1, 22);
    console.write_text("** List All Records From the Letter ");
    console.write_text(letter);
    console.write_text("**");
    finish_head(console, 1);
}

// One listing, all or from a letter. The column position runs over the
// whole listing and is not reset by a new page.
class Listing {
public:
    Listing(Console& console, Files& files, int total) : console_(console), files_(files), total_(total) {}

    // Shows one record; false when the user finished at the page prompt.
    bool show(std::string_view record) {
        static constexpr int tab_columns[] = {12, 28, 45, 60};
        console_.tab_to(tab_columns[column_ - 1]);
        if (column_ < 4) {
            console_.write_text(record);
            ++column_;
        } else {
            console_.write_line(record);
            console_.write_line();
            column_ = 1;
        }
        ++counter_;
        if (++shown_on_page_ < records_per_page) return true;
        if (page_prompt(console_, files_, counter_, total_, selection_channel, true) ==
            PagePromptOutcome::finished)
            return false;
        shown_on_page_ = 0;
        draw_all_head(console_, ++page_);
        return true;
    }

private:
    Console& console_;
    Files& files_;
    int total_;
    int counter_ = 0;  // records shown so far: the number of the last one shown
    int page_ = 1;
    int column_ = 1;
    int shown_on_page_ = 0;
};

void list_all(Console& console, Files& files, int total) {
    Listing listing(console, files, total);
    const OpenChannel master = files.open_for_reading(1, data_file::master);
    draw_all_head(console, 1);
    std::string_view line;
    while (master.next_record_line(line))
        if (!listing.show(line)) return;
    end_of_list_prompt(console, files, selection_channel);
}

// The letter is compared whole with the first character of upper(trim(line)),
// which is the empty text for a blank line.
bool starts_with_letter(std::string_view line, std::string_view letter) {
    const std::string_view text = trimmed(line);
    if (text.empty() || letter.size() != 1) return text.empty() && letter.empty();
    return upper_code(static_cast<std::uint8_t>(text[0])) == static_cast<std::uint8_t>(letter[0]);
}

void list_from_letter(Console& console, Files& files, int total) {
    console.move_to(8, 20);
    console.write_text("Enter Letter to list From (A-Z): ");
    const std::string letter = upper(console.read_line());
    const OpenChannel master = files.open_for_reading(1, data_file::master);
    draw_letter_head(console, letter);
    Listing listing(console, files, total);
    bool started = false;
    std::string_view line;
    while (master.next_record_line(line)) {
        // Records before the first one that begins with the letter are
        // skipped unseen and uncounted; from it on, every record is shown.
        if (!started && !starts_with_letter(line, letter)) continue;
        started = true;
        if (!listing.show(upper(trimmed(line)))) return;
    }
    end_of_list_prompt(console, files, selection_channel);
}

void run_listing(Console& console, Files& files) {
    const int total = files.count_records(data_file::master);
    for (;;) {
        console.clear_screen();
        console.move_to(1, 22);
        console.write_line("** List All Records Selection **");
        console.move_to(6, 20);
        console.write_line("List (A)ll, Start List at a Specific (L)etter");
        const std::string key = console.read_key();
        if (key == "\x1b") return;
        const std::string choice = upper(key);
        if (choice == "A") return list_all(console, files, total);
        if (choice == "L") return list_from_letter(console, files, total);
        console.move_to(8, 20);
        console.write_line("Please Enter (A) or (L)");
        console.pause(2);
    }
}

}  // namespace

void list_passwords(Console& console, Files& files) {
    console.show_soft_keys(false);
    run_listing(console, files);
}

}  // namespace corvamel
