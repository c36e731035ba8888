// Taking the answer out of a line typed at read_line.
//
// The number form reads the value exactly from its decimal digits rather
// than through a floating-point number, so that halves round to the even
// neighbour however many digits were typed (2.5 gives 2, 2.5000001 gives 3)
// and a huge exponent is an overflow, not an infinity.
#include "console/answer_parse.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

namespace corvamel {

std::optional<std::string> parse_text_answer(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) return std::string();
    const std::string_view rest = line.substr(start);

    if (rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return std::string(rest.substr(1));
        if (rest.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
        return std::string(rest.substr(1, close - 1));
    }

    if (rest.find(',') != std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, rest.find_last_not_of(' ') + 1));
}

namespace {

constexpr long number_low = -32768;
constexpr long number_high = 32767;
// Far beyond any exponent that can still give a 16-bit value; keeps the
// arithmetic on typed exponents from overflowing.
constexpr long exponent_limit = 100000;

struct Scan {
    std::size_t length = 0;  // characters that make up the number; 0: no number
    NumberAnswer answer;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

NumberAnswer accepted(long value) {
    return NumberAnswer{NumberVerdict::accepted, static_cast<std::int16_t>(value)};
}
constexpr NumberAnswer overflow{NumberVerdict::overflow, 0};

// "&H" or "&O" and their digits, as a 16-bit pattern.
Scan scan_radix_number(std::string_view text) {
    if (text.size() < 2 || text[0] != '&') return {};
    const char kind = text[1];
    const int radix = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
    if (radix == 0) return {};
    std::size_t i = 2;
    long value = 0;
    bool too_big = false;
    for (; i < text.size(); ++i) {
        const int digit = hex_value(text[i]);
        if (digit < 0 || digit >= radix) break;
        value = value * radix + digit;
        if (value > 0xFFFF) {
            too_big = true;
            value = 0xFFFF;
        }
    }
    if (i == 2) return {};
    if (too_big) return Scan{i, overflow};
    return Scan{i, accepted(value > number_high ? value - 0x10000 : value)};
}

// Rounds digits × 10^(point - digits.size()) to a whole number, a half to
// the even neighbour; digits has no leading zero.
NumberAnswer round_decimal(const std::string& digits, long point, bool negative) {
    if (digits.empty()) return accepted(0);
    if (point > 6) return overflow;  // at least 1,000,000

    long whole = 0;
    for (long i = 0; i < point; ++i)
        whole = whole * 10 + (i < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(i)] - '0' : 0);

    // The fraction starts at digit index `point`; a negative point means
    // zeros come first, so the fraction is below one half.
    if (point >= 0 && point < static_cast<long>(digits.size())) {
        const std::size_t first = static_cast<std::size_t>(point);
        const char first_dropped = digits[first];
        const bool more = digits.find_first_not_of('0', first + 1) != std::string::npos;
        if (first_dropped > '5' || (first_dropped == '5' && (more || whole % 2 == 1))) ++whole;
    }

    const long value = negative ? -whole : whole;
    if (value < number_low || value > number_high) return overflow;
    return accepted(value);
}

// Sign, digits, point, fraction digits, exponent (E or D, sign, digits).
Scan scan_decimal_number(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    std::string digits;  // significant digits, leading zeros dropped
    long point = 0;      // how many of them stand before the point
    bool any_digit = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        any_digit = true;
        if (digits.empty() && text[i] == '0') continue;
        digits.push_back(text[i]);
        ++point;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && is_digit(text[i]); ++i) {
            any_digit = true;
            if (digits.empty() && text[i] == '0') {
                --point;
                continue;
            }
            digits.push_back(text[i]);
        }
    }
    if (!any_digit) return {};

    // An E or D without digits behind it is not part of the number.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        bool negative_exponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
        if (j < text.size() && is_digit(text[j])) {
            long exponent = 0;
            for (; j < text.size() && is_digit(text[j]); ++j)
                exponent = std::min(exponent * 10 + (text[j] - '0'), exponent_limit);
            point += negative_exponent ? -exponent : exponent;
            i = j;
        }
    }
    return Scan{i, round_decimal(digits, point, negative)};
}

std::string without_blanks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text)
        if (c != ' ' && c != '\t') result.push_back(c);
    return result;
}

Scan scan_number(std::string_view text) {
    if (!text.empty() && text[0] == '&') return scan_radix_number(text);
    return scan_decimal_number(text);
}

}  // namespace

NumberAnswer parse_number_answer(std::string_view line) {
    const std::string text = without_blanks(line);
    if (text.empty()) return accepted(0);
    const Scan scan = scan_number(text);
    if (scan.length == 0 || scan.length != text.size()) return NumberAnswer{NumberVerdict::redo, 0};
    return scan.answer;
}

NumberAnswer parse_leading_number(std::string_view text) {
    const Scan scan = scan_number(without_blanks(text));
    if (scan.length == 0) return accepted(0);
    return scan.answer;
}

}  // namespace corvamel
