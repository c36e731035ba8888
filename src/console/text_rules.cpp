/*
 * Upper-casing and blank-trimming of byte strings; the case mapping is one 256-entry table built
 * at compile time, which upper_code, upper_in_place and upper all read, so they agree on every
 * byte.
 */
#include "console/text_rules.hpp"

#include <array>
#include <cstdint>

#include "core/ascii_case.hpp"

namespace corvamel {
namespace {

constexpr std::array<std::uint8_t, 256> make_upper_table() {
    std::array<std::uint8_t, 256> table{};
    for (int code = 0; code < 256; ++code)
        table[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(ascii_upper(static_cast<char>(code)));
    // Lower-case letter of code page 850, then its capital.
    constexpr std::uint8_t accented[][2] = {
        {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128}, {136, 210},
        {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146}, {147, 226}, {148, 153},
        {149, 227}, {150, 234}, {151, 235}, {152, 89},  {155, 157}, {160, 181}, {161, 214}, {162, 224},
        {163, 233}, {164, 165}, {166, 65},  {167, 79},  {198, 199}, {228, 229}, {231, 232}, {236, 237},
    };
    // Laid over the ASCII pass, which left these codes as they were; 152, for one, becomes 89, a
    // plain Y.
    for (const auto& pair : accented) table[pair[0]] = pair[1];
    return table;
}

constexpr auto upper_table = make_upper_table();

}  // namespace

std::uint8_t upper_code(std::uint8_t code) { return upper_table[code]; }

void upper_in_place(char* text, std::size_t length) {
    // Where char is signed, code 130 is -126: the cast makes it a valid index again.
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(upper_table[static_cast<std::uint8_t>(text[i])]);
}

std::string upper(std::string_view text) {
    std::string result(text);
    upper_in_place(result.data(), result.size());
    return result;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Empty or all blanks: past here a last non-blank surely exists.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    // For "  ab ", first is 2 and last 3, so two characters are kept.
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace corvamel
