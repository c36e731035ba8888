// The text rules the data functions share. Texts are byte strings of code
// page 437 (or 850, for upper-casing) character codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvamel {

// The characters of a password that count: the sort compares records on
// their first 16 (blank-padded) before it looks further, and a search or
// draw table keeps 16 of each.
inline constexpr std::size_t slot_width = 16;

// a-z and the lower-case accented letters of code page 850 to capitals;
// the length is kept.
std::string upper(std::string_view text);
std::uint8_t upper_code(std::uint8_t code);
// upper() of `length` characters where they stand.
void upper_in_place(char* text, std::size_t length);
// Blanks (code 32) removed at both ends; tabs and code 0 stay.
std::string trim(std::string_view text);

// Views of a record for the scans, so that a pass over a long file builds no
// texts of its own.

// trim(text), as a view into text.
inline std::string_view trimmed(std::string_view text) {
    // The common case, and the one a scan meets on every record: nothing to trim.
    if (!text.empty() && text.front() != ' ' && text.back() != ' ') return text;
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// upper(trim(record)) == key, for a key already upper-cased and trimmed.
inline bool same_password(std::string_view record, std::string_view key) {
    const std::string_view text = trimmed(record);
    if (text.size() != key.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (upper_code(static_cast<std::uint8_t>(text[i])) != static_cast<std::uint8_t>(key[i])) return false;
    return true;
}

}  // namespace corvamel
