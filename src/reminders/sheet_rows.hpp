// The framing rows both reminder sheets start with. Every printed row of a
// sheet begins at printer column 5.
#pragma once

#include <string_view>

namespace corvamel {

class Printer;

inline constexpr std::string_view frame_row =
    "**********************************************************************";
inline constexpr std::string_view banner_row =
    "**********                   Don't Forget                   **********";

// printer_tab_to(5), then the text and a line end.
void print_sheet_row(Printer& printer, std::string_view text);

}  // namespace corvamel
