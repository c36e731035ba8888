// The number text of write_number: a sign position (blank or "-"), the
// digits, and one trailing blank. Reals are single precision, cut to seven
// significant digits, in fixed or scientific form.
#pragma once

#include <string>

namespace corvamel {

std::string number_text(int value);
std::string number_text(float value);

}  // namespace corvamel
