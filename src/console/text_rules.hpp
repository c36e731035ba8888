// The text rules the data functions share. Texts are byte strings of code
// page 437 (or 850, for upper-casing) character codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvamel {

// a-z and the lower-case accented letters of code page 850 to capitals;
// the length is kept.
std::string upper(std::string_view text);
std::uint8_t upper_code(std::uint8_t code);
// Blanks (code 32) removed at both ends; tabs and code 0 stay.
std::string trim(std::string_view text);
// Unsigned codes left to right; a prefix is smaller. Returns <0, 0, >0.
int compare_text(std::string_view a, std::string_view b);

}  // namespace corvamel
