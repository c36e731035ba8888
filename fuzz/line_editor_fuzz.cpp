// Decoded keys into the line editor: the cursor stays inside the text and
// the text never passes 255 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/line_editor.hpp"

namespace {

corvamel::Key key_from(std::uint8_t a, std::uint8_t b) {
    using corvamel::Key;
    using corvamel::Special;
    if (a < 200) return Key::character(b);
    const auto special = static_cast<Special>(1 + b % static_cast<int>(Special::other));
    if (special == Special::function) return Key::function_key(1 + b % 10);
    return Key::named(special);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    corvamel::LineEditor editor;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        editor.handle(key_from(data[i], data[i + 1]));
        if (editor.cursor() > editor.text().size()) std::abort();
        if (editor.text().size() > corvamel::LineEditor::max_length) std::abort();
    }
    return 0;
}
