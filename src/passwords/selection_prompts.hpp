// The prompts under a paged list of passwords (the search and the listing),
// which record what the user types as the one selection record of
// "Selected.dat".
#pragma once

#include <string_view>

namespace corvamel {

class Console;
class Files;

// Replaces "Selected.dat" with the one selection record `password`, written
// on `channel`, and closes that channel.
void write_selection(Files& files, int channel, std::string_view password);

// "<password> Has Been Selected" at the given row from column 20, then the
// 3-second pause.
void show_selected(Console& console, int row, std::string_view password);

enum class PagePromptOutcome { new_page, finished };

// The prompt after a full page, at rows 21-23 from column 23: "Last Password
// # <last_shown> Of <total>". Enter asks for a new page; any other answer is
// recorded upper-cased on `channel` and the list is finished. With
// `end_leaves`, END in any case finishes without recording anything.
PagePromptOutcome page_prompt(Console& console, Files& files, int last_shown, int total, int channel,
                              bool end_leaves);

// The prompt when the list has run out, at rows 22-24 from column 20: the
// answer is recorded as typed on `channel`; Enter records nothing.
void end_of_list_prompt(Console& console, Files& files, int channel);

}  // namespace corvamel
