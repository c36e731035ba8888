// The elapsed-time row of the sort, after "Elapsed Sort Time: ": up to 60
// seconds the number text and "Seconds", above that whole minutes and the
// seconds left, each number text without its trailing blank.
#pragma once

#include <string>

namespace corvamel {

std::string elapsed_time_text(float seconds);

}  // namespace corvamel
