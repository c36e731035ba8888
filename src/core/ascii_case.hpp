// Letter case in ASCII alone: A-Z and a-z meet, every other byte stays as
// it is. File names and command words are matched this way; the
// upper-casing of answers and records also takes in the accented letters
// of code page 850 (console/text_rules.hpp).
#pragma once

#include <algorithm>
#include <string_view>

namespace corvamel {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace corvamel
