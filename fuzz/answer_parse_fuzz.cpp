// Any typed line through both answer forms: no crash, and an accepted text
// answer is never longer than the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/answer_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (auto text = corvamel::parse_text_answer(line); text && text->size() > line.size()) std::abort();
    const auto number = corvamel::parse_number_answer(line);
    if (number.verdict != corvamel::NumberVerdict::accepted && number.value != 0) std::abort();
    return 0;
}
