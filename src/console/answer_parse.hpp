// Taking the answer out of a typed line, for the two forms of read_line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvamel {

// The text form: nullopt when the line holds something after the answer
// (an unquoted comma, text behind a closing quote): "Redo from start".
std::optional<std::string> parse_text_answer(std::string_view line);

enum class NumberVerdict { accepted, redo, overflow };
struct NumberAnswer {
    NumberVerdict verdict = NumberVerdict::redo;
    std::int16_t value = 0;
};
// The number form: blanks and tabs ignored; sign, digits, point, exponent
// (E or D), &H and &O; rounded half to even; an empty line gives 0.
// "&H" and "&O" numbers are 16-bit patterns: &HFFFF is -1, more than four
// hex digits' worth is an overflow.
NumberAnswer parse_number_answer(std::string_view line);
// The number that a text begins with, by the same syntax, blanks and tabs
// ignored; reading stops where the number does. A text that does not begin
// with a number gives 0. The verdict is accepted or overflow, never redo.
NumberAnswer parse_leading_number(std::string_view text);

}  // namespace corvamel
