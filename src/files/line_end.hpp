// Whether a file's data ends with a line end by the reading rules
// (files/record_reader.hpp), so that a line appended behind it starts a
// line of its own: a carriage return ends a line unless it directly follows
// a line feed that stayed in the line; a line feed is part of a line end
// only directly behind a carriage return that ended a line. So "A\r\n" and
// "A\r" (a lone carriage return at the very end) end with one, "A\n" and
// "A\n\r" do not.
//
// Only the last run of alternating line feeds and carriage returns matters:
// the byte in front of it starts the reckoning afresh.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace corvamel {

// `data` is the whole data, or a part of its end that holds the last such
// run and the byte in front of it. True for no data.
bool ends_with_line_end(std::string_view data);

// The same for the first `size` bytes of a file, read from its end as far
// as the last run reaches.
bool ends_with_line_end(int fd, off_t size);

}  // namespace corvamel
