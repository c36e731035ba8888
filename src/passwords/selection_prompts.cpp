#include "passwords/selection_prompts.hpp"

#include <string>

#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"

namespace corvamel {

void write_selection(Files& files, int channel, std::string_view password) {
    OpenChannel selection = files.open_for_writing(channel, data_file::selection);
    selection.write_quoted_fields({password});
    selection.close();
}

void show_selected(Console& console, int row, std::string_view password) {
    console.move_to(row, 20);
    console.write_text(password);
    console.write_line(" Has Been Selected");
    console.pause(3);
}

PagePromptOutcome page_prompt(Console& console, Files& files, int last_shown, int total, int channel,
                              bool end_leaves) {
    console.move_to(21, 23);
    console.write_text("Last Password # ");
    console.write_number(last_shown);
    console.write_text(" Of ");
    console.write_number(total);
    console.write_line();
    console.move_to(22, 23);
    console.write_line("Enter Password to Select ");
    console.move_to(23, 23);
    console.write_text("Or Hit Enter for new Page : ");
    const std::string answer = console.read_line();
    if (answer.empty()) return PagePromptOutcome::new_page;

    const std::string selection = upper(answer);
    // Tested before the write: with end_leaves, "end" leaves the earlier selection alone, while
    // without it the same answer is recorded as END.
    if (end_leaves && selection == "END") return PagePromptOutcome::finished;
    write_selection(files, channel, selection);
    show_selected(console, 24, selection);
    return PagePromptOutcome::finished;
}

void end_of_list_prompt(Console& console, Files& files, int channel) {
    console.move_to(22, 20);
    console.write_line("Enter Password to Select ");
    console.move_to(23, 20);
    console.write_text("Or Hit Enter for Main Menu : ");
    const std::string answer = console.read_line();
    // Returning before write_selection keeps an earlier selection, since the file is not opened.
    if (answer.empty()) {
        console.move_to(24, 20);
        console.write_line("No Password Has Been Selected");
        console.pause(2);
        return;
    }
    write_selection(files, channel, answer);
    show_selected(console, 24, answer);
}

}  // namespace corvamel
