/*
 * Turns the bytes a child writes into CP437 characters and cursor moves on the console. A byte
 * meets the escape state first, then the alternate-screen test, then UTF-8 assembly. That state
 * lives in members, so a sequence or character may be split between feed() calls; finish() belongs
 * after the last one, to show an incomplete character as '?'.
 */
#include "console/child_output.hpp"

#include <algorithm>
#include <optional>

#include "console/console.hpp"
#include "console/cp437.hpp"

namespace corvamel {

void ChildOutput::feed(std::string_view bytes) {
    for (const char c : bytes) byte(static_cast<std::uint8_t>(c));
}

void ChildOutput::finish() {
    if (needed_ > 0) put('?');
    needed_ = 0;
    escape_ = Escape::none;
}

void ChildOutput::byte(std::uint8_t b) {
    switch (escape_) {
    case Escape::none:
        break;
    case Escape::started:
        if (b == '[') {
            escape_ = Escape::csi;
            csi_.clear();
        }
        else if (b == ']') escape_ = Escape::osc;
        else escape_ = Escape::none;  // a two-byte sequence
        return;
    case Escape::csi:
        // A byte from 0x40 to 0x7E ends the sequence. Parameters past 32 bytes are dropped, but
        // the end is still awaited, or the rest would print as text.
        if (b >= 0x40 && b <= 0x7E) {
            escape_ = Escape::none;
            finish_csi(b);
        } else if (csi_.size() < 32) {
            csi_ += static_cast<char>(b);
        }
        return;
    case Escape::osc:
        if (b == 0x07) escape_ = Escape::none;
        else if (b == 0x1B) escape_ = Escape::osc_escape;
        return;
    case Escape::osc_escape:
        escape_ = b == '\\' ? Escape::none : Escape::osc;
        return;
    }

    // Nothing is drawn while the alternate screen is on, yet escapes must still be followed, or
    // the sequence that leaves it would go unnoticed.
    if (alternate_) {
        if (b == 0x1B) escape_ = Escape::started;
        return;
    }
    if (needed_ > 0) {
        if ((b & 0xC0) == 0x80) {
            // Six bits join per byte: E2 94 80 builds up as 0x2, 0x94, 0x2500.
            partial_ = (partial_ << 6) | (b & 0x3F);
            if (--needed_ == 0) finish_character(partial_);
            return;
        }
        // The character broke off: it shows as one '?', and this byte starts afresh.
        needed_ = 0;
        put('?');
    }
    if (b < 0x80) {
        if (b < 0x20 || b == 0x7F) control(b);
        else put(b);
    } else if (b >= 0xC2 && b <= 0xDF) {
        partial_ = b & 0x1F;
        needed_ = length_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        partial_ = b & 0x0F;
        needed_ = length_ = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
        partial_ = b & 0x07;
        needed_ = length_ = 3;
    } else {
        // A stray continuation byte, or one that cannot begin a character.
        put('?');
    }
}

void ChildOutput::finish_character(char32_t character) {
    // Overlong forms and surrogates do not decode.
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // length_ still holds the number of continuation bytes, while needed_ has counted down to 0.
    // E0 80 80 gives 0, below 0x800, so it shows as '?'.
    const bool valid = character >= smallest[length_] && character <= 0x10FFFF &&
                       !(character >= 0xD800 && character <= 0xDFFF);
    if (!valid) {
        put('?');
        return;
    }
    const std::optional<std::uint8_t> code = cp437_from_unicode(character);
    put(code ? *code : static_cast<std::uint8_t>('?'));
}

void ChildOutput::finish_csi(std::uint8_t final_byte) {
    // Other sequences, such as colours and cursor moves, are swallowed without effect.
    if ((final_byte != 'h' && final_byte != 'l') || csi_.empty() || csi_.front() != '?') return;
    // "?1049h", and several modes at once: "?1;1049h".
    std::size_t start = 1;
    while (start <= csi_.size()) {
        std::size_t end = csi_.find(';', start);
        if (end == std::string::npos) end = csi_.size();
        const std::string mode = csi_.substr(start, end - start);
        if (mode == "1049" || mode == "1047" || mode == "47") alternate_ = final_byte == 'h';
        start = end + 1;
    }
}

void ChildOutput::put(std::uint8_t code) { console_.write_child_character(code); }

void ChildOutput::control(std::uint8_t b) {
    // Column 81 is the console's own "wrap before the next character".
    const int column = console_.screen().cursor_column;
    switch (b) {
    case '\r':
        console_.move_child_cursor(1);
        break;
    case '\n':
        new_line();
        break;
    case '\b':
        // Column 81 counts as 80, so a backspace there goes to 79; at column 1 it stays.
        console_.move_child_cursor(std::max(1, std::min(column, screen_columns) - 1));
        break;
    case '\t':
        // Tab stops are 9, 17 and so on: column 8 goes to 9, 9 to 17, and 75 is held at 80. At 81
        // the pending wrap is kept.
        if (column <= screen_columns) console_.move_child_cursor(std::min(screen_columns, (column - 1) / 8 * 8 + 9));
        break;
    case 0x1B:
        escape_ = Escape::started;
        break;
    default:
        break;  // the bell and the other control codes show nothing
    }
}

void ChildOutput::new_line() {
    // A line end of the console; from row 25 (key line off) it also comes
    // back into the text area.
    console_.line_end();
}

}  // namespace corvamel
