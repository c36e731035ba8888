// The selected password as the print functions read it back from
// "Selected.dat": the last line, blanks removed at both ends, still holding
// the two quotes of the selection record.
#pragma once

#include <string>
#include <string_view>

namespace corvamel {

class Files;

// Empty when the file holds no line or its last line is blank; a missing
// file stops the program with "File not found", the cause saying how a
// password is chosen.
std::string read_selection_text(Files& files);

// The selection text without its first and last character (the quotes).
// A text of one character is kept as it is: the program never writes one,
// and dropping it whole would hide that something is selected.
std::string without_quotes(std::string_view selection_text);

}  // namespace corvamel
