// The text of a screen as a person reads it: 25 lines of code page 437
// glyphs in UTF-8, code 0 as a blank, trailing blanks removed, each line
// ending in "\n". Stream mode writes this; tests compare against it.
#pragma once

#include <string>

#include "console/screen.hpp"

namespace corvamel {

std::string screen_row_text(const Screen& screen, int row);
std::string screen_text(const Screen& screen);

// Appends screen_row_text(screen, row) to `out`. A row of printable ASCII
// (codes 32-126, whose glyphs are themselves) is copied as it is, without
// a look-up of each glyph: most rows of this program's screens are.
void append_row_text(const Screen& screen, int row, std::string& out);

}  // namespace corvamel
