// Views of a master-file record for the scans, so that a pass over a long
// file builds no texts of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/text_rules.hpp"

namespace corvamel {

// trim(text), as a view into text.
inline std::string_view trimmed(std::string_view text) {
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
