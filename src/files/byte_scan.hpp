// Finding the bytes that end or shape a line, many bytes at a time: the
// record readers spend their time here.
#pragma once

#include <cstddef>

namespace corvamel {

// The first byte 0, 10 (line feed) or 13 (carriage return) in [p, end), or end.
const char* find_line_byte(const char* p, const char* end);

}  // namespace corvamel
