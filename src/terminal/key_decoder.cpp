#include "terminal/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "console/cp437.hpp"

namespace corvamel {
namespace {

constexpr std::uint8_t esc = 0x1b;
constexpr std::size_t longest_sequence = 32;  // longer ones are consumed but name no key

const Key other_key = Key::named(Special::other);

// Modifier bits of the parameter m in `CSI 1;m X` and `CSI n;m ~` (m - 1),
// and what rxvt's final bytes `^` `$` `@` stand for.
constexpr int shift_bit = 1;
constexpr int alt_bit = 2;
constexpr int ctrl_bit = 4;
constexpr int meta_bit = 8;

// `CSI n ~` (and rxvt's `CSI n ^`, `CSI n $`, `CSI n @`).
struct TildeCode {
    int number;
    Key key;
};
constexpr std::array tilde_codes{
    TildeCode{1, Key::named(Special::home)},     // tmux, Linux console
    TildeCode{2, Key::named(Special::insert)},   // all
    TildeCode{3, Key::named(Special::del)},      // all
    TildeCode{4, Key::named(Special::end)},      // tmux, Linux console
    TildeCode{7, Key::named(Special::home)},     // rxvt
    TildeCode{8, Key::named(Special::end)},      // rxvt
    TildeCode{11, Key::function_key(1)},         // rxvt F1-F4
    TildeCode{12, Key::function_key(2)},
    TildeCode{13, Key::function_key(3)},
    TildeCode{14, Key::function_key(4)},
    TildeCode{15, Key::function_key(5)},         // all F5 but the Linux console
    TildeCode{17, Key::function_key(6)},
    TildeCode{18, Key::function_key(7)},
    TildeCode{19, Key::function_key(8)},
    TildeCode{20, Key::function_key(9)},
    TildeCode{21, Key::function_key(10)},
};

// Final letters of `CSI [1;m] X` and `SS3 X`.
struct LetterCode {
    char letter;
    Key key;
    int implied_modifiers;  // rxvt spells some modified arrows with a letter of their own
};
constexpr std::array csi_letters{
    LetterCode{'A', Key::named(Special::up), 0},    LetterCode{'B', Key::named(Special::down), 0},
    LetterCode{'C', Key::named(Special::right), 0}, LetterCode{'D', Key::named(Special::left), 0},
    LetterCode{'H', Key::named(Special::home), 0},  LetterCode{'F', Key::named(Special::end), 0},
    // rxvt Shift+arrows
    LetterCode{'a', Key::named(Special::up), shift_bit},
    LetterCode{'b', Key::named(Special::down), shift_bit},
    LetterCode{'c', Key::named(Special::right), shift_bit},
    LetterCode{'d', Key::named(Special::left), shift_bit},
};
constexpr std::array ss3_letters{
    LetterCode{'P', Key::function_key(1), 0},       LetterCode{'Q', Key::function_key(2), 0},
    LetterCode{'R', Key::function_key(3), 0},       LetterCode{'S', Key::function_key(4), 0},
    LetterCode{'A', Key::named(Special::up), 0},    LetterCode{'B', Key::named(Special::down), 0},
    LetterCode{'C', Key::named(Special::right), 0}, LetterCode{'D', Key::named(Special::left), 0},
    LetterCode{'H', Key::named(Special::home), 0},  LetterCode{'F', Key::named(Special::end), 0},
    // rxvt Ctrl+arrows
    LetterCode{'a', Key::named(Special::up), ctrl_bit},
    LetterCode{'b', Key::named(Special::down), ctrl_bit},
    LetterCode{'c', Key::named(Special::right), ctrl_bit},
    LetterCode{'d', Key::named(Special::left), ctrl_bit},
    // The keypad in application mode, should a terminal be left in it.
    LetterCode{'M', Key::character(key_enter), 0},
    LetterCode{'j', Key::character('*'), 0}, LetterCode{'k', Key::character('+'), 0},
    LetterCode{'l', Key::character(','), 0}, LetterCode{'m', Key::character('-'), 0},
    LetterCode{'n', Key::character('.'), 0}, LetterCode{'o', Key::character('/'), 0},
    LetterCode{'p', Key::character('0'), 0}, LetterCode{'q', Key::character('1'), 0},
    LetterCode{'r', Key::character('2'), 0}, LetterCode{'s', Key::character('3'), 0},
    LetterCode{'t', Key::character('4'), 0}, LetterCode{'u', Key::character('5'), 0},
    LetterCode{'v', Key::character('6'), 0}, LetterCode{'w', Key::character('7'), 0},
    LetterCode{'x', Key::character('8'), 0}, LetterCode{'y', Key::character('9'), 0},
    LetterCode{'X', Key::character('='), 0},
};

// A key with modifiers held. Shift alone leaves the editing keys as they
// are; Ctrl gives the Ctrl keys the console knows; everything else, and any
// modified function or character key, is a key without a character.
Key with_modifiers(Key key, int modifiers) {
    if (modifiers == 0) return key;
    if (key.special == Special::none || key.special == Special::function) return other_key;
    if (modifiers & (alt_bit | meta_bit)) return other_key;
    if (modifiers & ctrl_bit) {
        switch (key.special) {
        case Special::left: return Key::named(Special::ctrl_left);
        case Special::right: return Key::named(Special::ctrl_right);
        case Special::end: return Key::named(Special::ctrl_end);
        default: return other_key;
        }
    }
    return key;  // Shift
}

// The numeric parameters of a CSI: empty ones are -1. Sub-parameters
// (after ':') are ignored.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> values;
    int value = -1;
    bool in_sub = false;
    for (char c : text) {
        if (c == ';') {
            values.push_back(value);
            value = -1;
            in_sub = false;
        } else if (c == ':') {
            in_sub = true;
        } else if (c >= '0' && c <= '9' && !in_sub) {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 100000) value = 100000;
        }
    }
    values.push_back(value);
    return values;
}

int modifier_bits(const std::vector<int>& values) {
    if (values.size() < 2 || values[1] < 1) return 0;
    return values[1] - 1;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, double now) {
    for (char c : bytes) feed(static_cast<std::uint8_t>(c), now);
}

void KeyDecoder::feed(std::uint8_t byte, double now) {
    last_byte_time_ = now;
    switch (state_) {
    case State::ground: feed_ground(byte); break;
    case State::escape: feed_escape(byte); break;
    case State::csi: feed_csi(byte); break;
    case State::linux_function: feed_linux_function(byte); break;
    case State::ss3: feed_ss3(byte); break;
    case State::utf8: feed_utf8(byte); break;
    }
}

void KeyDecoder::feed_ground(std::uint8_t byte) {
    const bool was_after_cr = after_cr_;
    after_cr_ = false;
    if (byte == esc) {
        state_ = State::escape;
        sequence_.clear();
        sequence_overflow_ = false;
        return;
    }
    if (byte == '\r') {
        after_cr_ = true;
        emit(Key::character(key_enter));
        return;
    }
    if (byte == '\n') {
        // A pipe carrying text with CR LF line ends: one Enter per line.
        if (!(input_ == Input::stream && was_after_cr)) emit(Key::character(key_enter));
        return;
    }
    if (byte == 0x7f || byte == 0x08) {
        emit(Key::character(key_backspace));
        return;
    }
    if (byte < 0x80) {
        emit(Key::character(byte));
        return;
    }
    // The first byte of a UTF-8 character.
    if (byte >= 0xc2 && byte <= 0xdf) {
        utf8_value_ = byte & 0x1fu;
        utf8_remaining_ = 1;
        utf8_minimum_ = 0x80;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        utf8_value_ = byte & 0x0fu;
        utf8_remaining_ = 2;
        utf8_minimum_ = 0x800;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        utf8_value_ = byte & 0x07u;
        utf8_remaining_ = 3;
        utf8_minimum_ = 0x10000;
    } else {
        emit(other_key);  // a stray continuation byte or a byte UTF-8 never uses
        return;
    }
    state_ = State::utf8;
}

void KeyDecoder::feed_utf8(std::uint8_t byte) {
    if ((byte & 0xc0) != 0x80) {
        // Cut short: the broken character is a key without one, and this
        // byte starts afresh.
        state_ = State::ground;
        emit(other_key);
        feed_ground(byte);
        return;
    }
    utf8_value_ = (utf8_value_ << 6) | (byte & 0x3fu);
    if (--utf8_remaining_ > 0) return;
    state_ = State::ground;
    const bool valid = utf8_value_ >= utf8_minimum_ && utf8_value_ <= 0x10ffff &&
                       !(utf8_value_ >= 0xd800 && utf8_value_ <= 0xdfff);
    const std::optional<std::uint8_t> code = valid ? cp437_from_unicode(utf8_value_) : std::nullopt;
    emit(code ? Key::character(*code) : other_key);
}

void KeyDecoder::feed_escape(std::uint8_t byte) {
    if (byte == '[') {
        state_ = State::csi;
        sequence_.assign(1, '[');  // not = "[": GCC 12 warns, -Wrestrict, a false alarm
        return;
    }
    if (byte == 'O') {
        state_ = State::ss3;
        sequence_.assign(1, 'O');
        return;
    }
    // ESC ESC, or ESC and anything else: there is no Alt in our keys, so
    // this is Esc and the byte counts on its own (a second ESC starting
    // again).
    state_ = State::ground;
    emit(Key::character(key_escape));
    feed_ground(byte);
}

void KeyDecoder::start_sequence_byte(std::uint8_t byte) {
    if (sequence_.size() < longest_sequence)
        sequence_.push_back(static_cast<char>(byte));
    else
        sequence_overflow_ = true;
}

void KeyDecoder::feed_csi(std::uint8_t byte) {
    if (byte == '[' && sequence_ == "[") {
        state_ = State::linux_function;  // ESC [ [ A .. ESC [ [ E
        sequence_ += '[';
        return;
    }
    if (byte >= 0x20 && byte <= 0x3f) {
        // rxvt ends modified keys with `$` after the digits, where a
        // standard sequence would have an intermediate byte.
        if (byte == '$' && sequence_.size() > 1 && sequence_.find_first_not_of("[0123456789;") == std::string::npos) {
            finish_csi('$');
            return;
        }
        start_sequence_byte(byte);
        return;
    }
    if (byte >= 0x40 && byte <= 0x7e) {
        finish_csi(static_cast<char>(byte));
        return;
    }
    abandon_sequence();
    feed(byte, last_byte_time_);
}

void KeyDecoder::feed_linux_function(std::uint8_t byte) {
    if (byte >= 'A' && byte <= 'E') {
        state_ = State::ground;
        emit(Key::function_key(byte - 'A' + 1));
        return;
    }
    if (byte >= 0x40 && byte <= 0x7e) {
        state_ = State::ground;
        emit(other_key);
        return;
    }
    abandon_sequence();
    feed(byte, last_byte_time_);
}

void KeyDecoder::feed_ss3(std::uint8_t byte) {
    if (byte >= 0x20 && byte <= 0x3f) {
        start_sequence_byte(byte);  // modifiers, as some terminals send `ESC O 5 D`
        return;
    }
    if (byte >= 0x40 && byte <= 0x7e) {
        finish_ss3(static_cast<char>(byte));
        return;
    }
    abandon_sequence();
    feed(byte, last_byte_time_);
}

void KeyDecoder::finish_csi(char final_byte) {
    state_ = State::ground;
    if (sequence_overflow_) {
        emit(other_key);
        return;
    }
    const std::string_view body = std::string_view(sequence_).substr(1);  // after '['
    const std::size_t intermediates = body.find_first_of(" !\"#$%&'()*+,-./");
    const std::string_view params = body.substr(0, intermediates);
    const bool has_intermediates = intermediates != std::string_view::npos;
    // Private parameters (`<` `=` `>` `?` first) mark device replies, never keys.
    if (!params.empty() && params.front() >= '<' && params.front() <= '?') {
        emit(other_key);
        return;
    }
    const std::vector<int> values = parameters(params);
    if (has_intermediates) {
        emit(other_key);
        return;
    }

    if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
        int modifiers = modifier_bits(values);
        if (final_byte == '^') modifiers |= ctrl_bit;
        if (final_byte == '$') modifiers |= shift_bit;
        if (final_byte == '@') modifiers |= ctrl_bit | shift_bit;
        for (const TildeCode& code : tilde_codes) {
            if (code.number == values[0]) {
                emit(with_modifiers(code.key, modifiers));
                return;
            }
        }
        emit(other_key);
        return;
    }

    for (const LetterCode& code : csi_letters) {
        if (code.letter == final_byte) {
            // `CSI A` or `CSI 1;m A`; a count in the first place means nothing here.
            emit(with_modifiers(code.key, modifier_bits(values) | code.implied_modifiers));
            return;
        }
    }
    emit(other_key);  // focus, paste marks, replies, keys we do not have
}

void KeyDecoder::finish_ss3(char final_byte) {
    state_ = State::ground;
    if (sequence_overflow_) {
        emit(other_key);
        return;
    }
    const std::string_view params = std::string_view(sequence_).substr(1);  // after 'O'
    int modifiers = 0;
    if (!params.empty()) {
        const std::vector<int> values = parameters(params);
        // `ESC O 5 D` or `ESC O 1;5 D`
        const int m = values.size() >= 2 ? values[1] : values[0];
        if (m >= 1) modifiers = m - 1;
    }
    for (const LetterCode& code : ss3_letters) {
        if (code.letter == final_byte) {
            emit(with_modifiers(code.key, modifiers | code.implied_modifiers));
            return;
        }
    }
    emit(other_key);
}

void KeyDecoder::abandon_sequence() {
    const State was = state_;
    state_ = State::ground;
    if (was == State::utf8) {
        emit(other_key);
        return;
    }
    if (was == State::ground) return;
    emit(Key::character(key_escape));
    const std::string rest = sequence_;
    sequence_.clear();
    for (char c : rest) feed_ground(static_cast<std::uint8_t>(c));
}

std::optional<double> KeyDecoder::pending_deadline() const {
    if (!pending() || input_ == Input::stream) return std::nullopt;
    return last_byte_time_ + escape_timeout_seconds;
}

void KeyDecoder::timeout(double now) {
    if (const std::optional<double> deadline = pending_deadline(); deadline && now >= *deadline)
        abandon_sequence();
}

void KeyDecoder::end_of_input() { abandon_sequence(); }

void KeyDecoder::reset() {
    drop_pending();
    keys_.clear();
    next_ = 0;
}

void KeyDecoder::drop_pending() {
    state_ = State::ground;
    sequence_.clear();
    sequence_overflow_ = false;
    after_cr_ = false;
}

bool KeyDecoder::take(Key key) {
    const auto found = std::find(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(), key);
    if (found == keys_.end()) return false;
    keys_.erase(found);
    return true;
}

std::optional<Key> KeyDecoder::next_key() {
    if (next_ == keys_.size()) return std::nullopt;
    const Key key = keys_[next_++];
    if (next_ == keys_.size()) {
        // All read: the next keys start at the front again.
        keys_.clear();
        next_ = 0;
    }
    return key;
}

}  // namespace corvamel
