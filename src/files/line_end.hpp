// What must go in front of a line appended behind a file's data so that it
// starts a line of its own by the reading rules (files/record_reader.hpp),
// and the last line there reads as it did: a carriage return ends a line
// unless it directly follows a line feed that stayed in the line; a line
// feed is part of a line end only directly behind a carriage return that
// ended a line.
//
// - Nothing when the data ends with a line end: "A\r\n", "A\r" (a lone
//   carriage return at the very end), "A\r\r\n", or no data at all.
// - CR LF behind a last line without one: "A", "A\n\r".
// - Byte 0, CR LF behind a line feed that stayed in its line ("A\n"): a
//   carriage return right behind it would stay in the line too and glue the
//   new line on; the byte 0, which every reader drops, ends that, so the
//   last line still reads "A\n".
//
// Only the last run of alternating line feeds and carriage returns matters:
// the byte in front of it starts the reckoning afresh.
#pragma once

#include <string_view>

#include "system/file_status.hpp"

namespace corvamel {

// `data` is the whole data, or a part of its end that holds the last such
// run and the byte in front of it.
std::string_view line_end_owed(std::string_view data);

// The same for the first `size` bytes of a file, read from its end as far
// as the last run reaches.
std::string_view line_end_owed(int fd, FileOffset size);

}  // namespace corvamel
