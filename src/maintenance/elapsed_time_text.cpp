/*
 * Words a time in seconds, cutting the minutes to a whole number.
 */
#include "maintenance/elapsed_time_text.hpp"

#include "console/number_text.hpp"

namespace corvamel {
namespace {

std::string without_trailing_blank(std::string text) {
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::string elapsed_time_text(float seconds) {
    // Exactly 60 stays in seconds, and a NaN ends here too, before the cast to long. For 125,
    // minutes is 2 and rest is 5.
    if (!(seconds > 60.0f)) return number_text(seconds) + "Seconds";
    const float minutes = static_cast<float>(static_cast<long>(seconds / 60.0f));
    const float rest = seconds - 60.0f * minutes;
    return without_trailing_blank(number_text(minutes)) + " Minutes, " + without_trailing_blank(number_text(rest)) +
           " Seconds";
}

}  // namespace corvamel
