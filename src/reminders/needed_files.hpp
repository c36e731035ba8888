// The files the print menu reads that a first try may not have made yet: the
// selected password, chosen in the main menu, and the personal file, which
// option 2 of the print menu starts. Either missing still stops the program
// with "File not found"; the cause on standard error then says the way on.
#pragma once

#include <string_view>

#include "files/open_channel.hpp"

namespace corvamel {

class Files;

inline constexpr std::string_view no_selection_way_on =
    "No password is chosen yet: choose one first with item 1, 2 or 3 of the main menu.";
inline constexpr std::string_view no_personal_file_way_on =
    "No pair is kept yet: option 2 of the print menu adds one.";

// open_for_reading, with `way_on` added to the cause of the stop when the
// file is not there.
OpenChannel open_needed_file(Files& files, int channel, std::string_view name, std::string_view way_on);

}  // namespace corvamel
