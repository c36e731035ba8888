#include "terminal/child_keys.hpp"

#include <vterm_keycodes.h>

#include <algorithm>
#include <cstddef>
#include <optional>

namespace corvamel {
namespace {

constexpr char escape = '\x1b';

// The key of `CSI n ~` (and rxvt's `CSI n ^`, `$`, `@`).
int tilde_key(int n) {
    switch (n) {
    case 1: case 7: return VTERM_KEY_HOME;
    case 2: return VTERM_KEY_INS;
    case 3: return VTERM_KEY_DEL;
    case 4: case 8: return VTERM_KEY_END;
    case 5: return VTERM_KEY_PAGEUP;
    case 6: return VTERM_KEY_PAGEDOWN;
    case 11: case 12: case 13: case 14: case 15: return VTERM_KEY_FUNCTION(n - 10);
    case 17: case 18: case 19: case 20: case 21: return VTERM_KEY_FUNCTION(n - 11);
    case 23: case 24: return VTERM_KEY_FUNCTION(n - 12);
    default: return 0;
    }
}

// The key of a final letter that names one by itself (CSI or SS3).
int letter_key(char final_byte) {
    switch (final_byte) {
    case 'A': return VTERM_KEY_UP;
    case 'B': return VTERM_KEY_DOWN;
    case 'C': return VTERM_KEY_RIGHT;
    case 'D': return VTERM_KEY_LEFT;
    case 'H': return VTERM_KEY_HOME;
    case 'F': return VTERM_KEY_END;
    case 'P': case 'Q': case 'R': case 'S': return VTERM_KEY_FUNCTION(final_byte - 'P' + 1);
    default: return 0;
    }
}

// "n" or "n;m": n and the modifier bits of m (m - 1); nothing for other parameters.
struct Parameters {
    int first = 0;
    int modifiers = 0;
};
std::optional<Parameters> parse_parameters(std::string_view text) {
    Parameters parsed;
    int* field = &parsed.first;
    int fields = 1;
    bool digits = false;
    for (const char c : text) {
        if (c == ';' && fields == 1) {
            field = &parsed.modifiers;
            fields = 2;
            digits = false;
        } else if (c >= '0' && c <= '9' && *field < 1000) {
            *field = *field * 10 + (c - '0');
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (fields == 2) {
        if (!digits || parsed.modifiers < 1 || parsed.modifiers > 8) return std::nullopt;
        parsed.modifiers -= 1;
    }
    return parsed;
}

struct Found {
    std::size_t length = 0;  // of the whole sequence, ESC included; 0: none complete here
    int key = 0;
    int modifiers = 0;
};

// A CSI at the start of `bytes` (which begin with ESC [).
Found control_sequence(std::string_view bytes) {
    // The Linux console's F1-F5: ESC [ [ A-E.
    if (bytes.size() >= 4 && bytes[2] == '[') {
        if (bytes[3] >= 'A' && bytes[3] <= 'E') return {4, VTERM_KEY_FUNCTION(bytes[3] - 'A' + 1), 0};
        return {4, 0, 0};
    }
    std::size_t end = 2;
    while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
    const std::string_view parameters = bytes.substr(2, end - 2);
    // rxvt ends a key's number with $ (Shift) as well as ^ (Ctrl) and @ (both).
    if (end < bytes.size() && bytes[end] == '$' && !parameters.empty()) {
        const std::optional<Parameters> p = parse_parameters(parameters);
        return {end + 1, p ? tilde_key(p->first) : 0, VTERM_MOD_SHIFT};
    }
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
    if (end >= bytes.size() || bytes[end] < 0x40 || bytes[end] > 0x7E) return {};  // not complete here
    const char final_byte = bytes[end];
    const std::size_t length = end + 1;
    const std::optional<Parameters> p = parse_parameters(parameters);
    if (!p || length != parameters.size() + 3) return {length, 0, 0};
    switch (final_byte) {
    case '~': return {length, tilde_key(p->first), p->modifiers};
    case '^': return {length, tilde_key(p->first), VTERM_MOD_CTRL};
    case '@': return {length, tilde_key(p->first), VTERM_MOD_CTRL | VTERM_MOD_SHIFT};
    case 'Z': return {length, parameters.empty() ? VTERM_KEY_TAB : 0, VTERM_MOD_SHIFT};
    default:
        // ESC [ A, or ESC [ 1 ; m A with the modifiers.
        if (parameters.empty() || p->first == 1) return {length, letter_key(final_byte), p->modifiers};
        return {length, 0, 0};
    }
}

// An SS3 at the start of `bytes` (which begin with ESC O).
Found single_shift(std::string_view bytes) {
    if (bytes.size() < 3) return {};
    const char c = bytes[2];
    // rxvt's Ctrl+arrows.
    if (c >= 'a' && c <= 'd') return {3, letter_key(static_cast<char>(c - 'a' + 'A')), VTERM_MOD_CTRL};
    return {3, letter_key(c), 0};
}

}  // namespace

std::vector<TypedPiece> split_typed_keys(std::string_view bytes) {
    std::vector<TypedPiece> pieces;
    std::size_t plain_start = 0;
    auto pass_plain = [&](std::size_t end) {
        if (end > plain_start) pieces.push_back({bytes.substr(plain_start, end - plain_start)});
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != escape || i + 1 >= bytes.size() || (bytes[i + 1] != '[' && bytes[i + 1] != 'O')) {
            ++i;
            continue;
        }
        const std::string_view rest = bytes.substr(i);
        const Found found = rest[1] == '[' ? control_sequence(rest) : single_shift(rest);
        if (found.length == 0) break;  // cut off: the rest goes on as it is
        if (found.key != 0) {
            pass_plain(i);
            pieces.push_back({rest.substr(0, found.length), found.key, found.modifiers});
            plain_start = i + found.length;
        }
        i += found.length;
    }
    plain_start = std::min(plain_start, bytes.size());
    pass_plain(bytes.size());
    return pieces;
}

}  // namespace corvamel
