// The character codes of one screen row, taken out of its cells for the
// row's text: row_codes_plain cell after cell, row_codes_shuffled sixteen
// cells at a time with SSSE3 byte shuffles, where the processor has them.
// Both give the same codes, length and verdict (the tests hold them to each
// other); row_codes is the switch between them.
#pragma once

#include "console/screen.hpp"

namespace corvamel {

struct RowCodes {
    int length = 0;          // without the blanks and codes 0 at the end of the row
    bool printable = false;  // every code up to `length` is printable ASCII, 32-126
};

// Writes the codes of the 80 cells from `cells` on into `codes` (80 bytes;
// those past `length` may be left unwritten).
RowCodes row_codes_plain(const Cell* cells, char* codes);
bool row_codes_shuffled_available();
RowCodes row_codes_shuffled(const Cell* cells, char* codes);
RowCodes row_codes(const Cell* cells, char* codes);

}  // namespace corvamel
