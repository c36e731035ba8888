#include "support/key_notation.hpp"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "core/ascii_case.hpp"
#include "support/utf8.hpp"

namespace corvamel::testing {
namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr std::array<NamedKey, 19> named_keys = {{
    {"enter", Key::character(key_enter)},
    {"esc", Key::character(key_escape)},
    {"tab", Key::character(key_tab)},
    {"bs", Key::character(key_backspace)},
    {"c-t", Key::character(key_ctrl_t)},
    {"c-c", Key::character(key_ctrl_c)},
    {"lt", Key::character('<')},
    {"del", Key::named(Special::del)},
    {"ins", Key::named(Special::insert)},
    {"left", Key::named(Special::left)},
    {"right", Key::named(Special::right)},
    {"up", Key::named(Special::up)},
    {"down", Key::named(Special::down)},
    {"home", Key::named(Special::home)},
    {"end", Key::named(Special::end)},
    {"c-left", Key::named(Special::ctrl_left)},
    {"c-right", Key::named(Special::ctrl_right)},
    {"c-end", Key::named(Special::ctrl_end)},
    {"other", Key::named(Special::other)},
}};

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = ascii_lower(c);
    return result;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<Key> key_of_name(std::string_view written) {
    const std::string name = lower(written);
    for (const auto& entry : named_keys)
        if (entry.name == name) return entry.key;
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return std::nullopt;
            number = number * 10 + (name[i] - '0');
        }
        if (number >= 1 && number <= 10 && name[1] != '0') return Key::function_key(number);
        return std::nullopt;
    }
    if (name.size() == 3 && name[0] == 'x' && hex_digit(name[1]) >= 0 && hex_digit(name[2]) >= 0)
        return Key::character(static_cast<std::uint8_t>(hex_digit(name[1]) * 16 + hex_digit(name[2])));
    return std::nullopt;
}

// "<name>": the notation of a key that is not a plain character. Appended
// piece by piece: GCC 12 takes `"<" + std::string(...)` for a copy that may
// overlap itself and warns (-Wrestrict) at -O2 and above.
std::string bracketed(std::string_view name, std::string_view number = {}) {
    std::string text(1, '<');
    text += name;
    text += number;
    text += '>';
    return text;
}

}  // namespace

std::vector<Key> keys_from_notation(std::string_view text) {
    std::vector<Key> keys;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '<') {
            const std::size_t close = text.find('>', i + 1);
            if (close == std::string_view::npos)
                throw std::invalid_argument("key notation: '<' without '>' in \"" + std::string(text) + "\"");
            const std::string_view name = text.substr(i + 1, close - i - 1);
            const auto key = key_of_name(name);
            if (!key) throw std::invalid_argument("key notation: unknown key <" + std::string(name) + ">");
            keys.push_back(*key);
            i = close + 1;
            continue;
        }
        if (c >= 0x80) {
            char32_t value = 0;
            if (const std::size_t length = utf8_character(text.substr(i), value)) {
                const auto code = cp437_from_unicode(value);
                if (!code)
                    throw std::invalid_argument("key notation: \"" + std::string(text.substr(i, length)) +
                                                "\" has no code page 437 code");
                keys.push_back(Key::character(*code));
                i += length;
                continue;
            }
        }
        keys.push_back(Key::character(c));
        ++i;
    }
    return keys;
}

std::string key_notation(const Key& key) {
    for (const auto& entry : named_keys)
        if (entry.key == key) return bracketed(entry.name);
    switch (key.special) {
    case Special::none:
        break;
    case Special::function:
        return bracketed("f", std::to_string(key.function_number));
    default:
        return "<other>";
    }
    if (key.ch >= 32 && key.ch < 127) return std::string(1, static_cast<char>(key.ch));
    constexpr char hex[] = "0123456789abcdef";
    return std::string("<x") + hex[key.ch >> 4] + hex[key.ch & 15] + ">";
}

std::string key_notation(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& key : keys) text += key_notation(key);
    return text;
}

}  // namespace corvamel::testing
