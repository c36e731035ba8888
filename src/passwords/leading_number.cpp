#include "passwords/leading_number.hpp"

#include "console/answer_parse.hpp"

namespace corvamel {

std::optional<int> leading_number(std::string_view text) {
    // The longest start of the text that is a whole number answer is where
    // reading stops; the empty start gives 0. Answers are at most 255
    // characters, so trying each length is cheap.
    for (std::size_t length = text.size(); length > 0; --length) {
        const NumberAnswer answer = parse_number_answer(text.substr(0, length));
        if (answer.verdict == NumberVerdict::accepted) return answer.value;
        if (answer.verdict == NumberVerdict::overflow) return std::nullopt;
    }
    return 0;
}

}  // namespace corvamel
