// The cells of a text written in one colour pair: each character a cell of
// its code and the pair. put_cells_plain four cells at a time, as three
// words of their twelve bytes (cell after cell for the last few, and on a
// big-endian machine); put_cells_shuffled sixteen characters at a time,
// spread over their 48 bytes of cells by SSSE3 byte shuffles, where the
// kernel level has them. Both write the same cells (the tests hold them to
// each other); put_cells is the switch between them, and what every write
// of the console's text goes through.
#pragma once

#include <string_view>

#include "console/screen.hpp"

namespace corvamel {

void put_cells_plain(Cell* cells, std::string_view text, Colours colours);
bool put_cells_shuffled_available();
void put_cells_shuffled(Cell* cells, std::string_view text, Colours colours);

inline void put_cells(Cell* cells, std::string_view text, Colours colours) {
    // Below sixteen characters there is nothing to shuffle.
    if (text.size() >= 16 && put_cells_shuffled_available())
        put_cells_shuffled(cells, text, colours);
    else
        put_cells_plain(cells, text, colours);
}

}  // namespace corvamel
