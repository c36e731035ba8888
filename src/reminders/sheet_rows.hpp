// What both reminder sheets share: the framing rows they start with (every
// printed row of a sheet begins at printer column 5), and the messages on
// the screen before one is printed.
#pragma once

#include <string_view>

namespace corvamel {

class Console;
class Printer;

inline constexpr std::string_view frame_row =
    "**********************************************************************";
inline constexpr std::string_view banner_row =
    "**********                   Don't Forget                   **********";

// printer_tab_to(5), then the text and a line end.
void print_sheet_row(Printer& printer, std::string_view text);

// "Loading Print Routines.." and "Printing....", a second each.
void show_printing(Console& console);

}  // namespace corvamel
