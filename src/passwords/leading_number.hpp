// The number a text begins with, read with the number syntax of a typed
// number answer (sign, digits, point, exponent, &H and &O; blanks and tabs
// ignored) and rounded half to even. Reading stops at the first character
// that does not belong to the number; a text that does not begin with one
// gives 0.
#pragma once

#include <optional>
#include <string_view>

namespace corvamel {

// nullopt when the number lies outside the 16-bit signed range.
std::optional<int> leading_number(std::string_view text);

}  // namespace corvamel
