// The editing of one typed answer, apart from any drawing: the text, the
// cursor (an index into the text, 0 to its length) and insert mode. The
// console feeds it keys and draws the result.
#pragma once

#include <cstddef>
#include <string>

#include "console/keys.hpp"

namespace corvamel {

class LineEditor {
public:
    static constexpr std::size_t max_length = 255;

    enum class Outcome {
        edited,           // the text or the cursor may have changed
        done,             // Enter
        refused,          // sound the bell
        toggle_key_line,  // Ctrl+T
        break_off,        // Ctrl+C
    };

    // Function keys are not handled here: the console types a soft key's
    // text as characters and ignores a function key without one.
    Outcome handle(const Key& key);

    const std::string& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }

private:
    Outcome put(std::uint8_t ch);
    std::string text_;
    std::size_t cursor_ = 0;
    bool insert_ = false;
};

}  // namespace corvamel
