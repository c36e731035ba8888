// A key as the program sees it, after decoding whatever bytes the terminal
// or the script sent. Keys that produce a character carry its code page 437
// code (Enter is 13, Backspace 8, Tab 9, Esc 27, Ctrl+T 20, Ctrl+C 3);
// keys without a character name themselves with `special`.
#pragma once

#include <cstdint>

namespace corvamel {

enum class Special : std::uint8_t {
    none,  // a character key: see Key::ch
    up, down, left, right,
    ctrl_left, ctrl_right,
    home, end, ctrl_end,
    insert, del,
    function,  // F1-F10: see Key::function_number
    other,     // any other key without a character
};

struct Key {
    Special special = Special::none;
    std::uint8_t ch = 0;               // the character, when special == none
    std::uint8_t function_number = 0;  // 1-10, when special == function

    static constexpr Key character(std::uint8_t c) { return Key{Special::none, c, 0}; }
    static constexpr Key named(Special s) { return Key{s, 0, 0}; }
    static constexpr Key function_key(int n) {
        return Key{Special::function, 0, static_cast<std::uint8_t>(n)};
    }

    bool has_character() const { return special == Special::none; }
    friend bool operator==(const Key&, const Key&) = default;
};

inline constexpr std::uint8_t key_enter = 13;
inline constexpr std::uint8_t key_backspace = 8;
inline constexpr std::uint8_t key_tab = 9;
inline constexpr std::uint8_t key_escape = 27;
inline constexpr std::uint8_t key_ctrl_t = 20;
inline constexpr std::uint8_t key_ctrl_c = 3;
inline constexpr std::uint8_t key_ctrl_z = 26;

}  // namespace corvamel
