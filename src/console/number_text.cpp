// The number text of write_number. A real is written from the exact decimal
// value of its single-precision bits: the digits are cut to seven and the
// last one is raised when the first dropped digit is 5 or more. The rounding
// is done once, on the exact digits. printf's own rounding to seven digits
// would send an exact half to the even side (1234568.5 to 1234568, not
// 1234569), and rounding a shorter decimal form again would round twice
// (digits ...4999 becoming ...5 and then raising the last kept digit).
#include "console/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvamel {
namespace {

constexpr int kept_digits = 7;

// The digits of a float's magnitude, most significant first, and the power
// of ten of the first one. A float times a power of two has at most 112
// significant decimal digits, so printing 112 of them is exact.
struct ExactDigits {
    std::string digits;
    int first_power = 0;
};

ExactDigits exact_digits(float magnitude) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%.111e", static_cast<double>(magnitude));
    // buffer: d.ddd...e[+-]XX
    ExactDigits result;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p != '.') result.digits.push_back(*p);
    result.first_power = std::atoi(p + 1);
    return result;
}

std::string exponent_text(int power) {
    std::string text = power < 0 ? "E-" : "E+";
    const std::string digits = std::to_string(std::abs(power));
    if (digits.size() < 2) text.push_back('0');
    return text + digits;
}

std::string real_magnitude_text(float magnitude) {
    ExactDigits exact = exact_digits(magnitude);
    std::string digits = exact.digits.substr(0, kept_digits);
    int first_power = exact.first_power;
    if (exact.digits[kept_digits] >= '5') {
        int i = kept_digits - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            // 9999999.5 and the like: the carry makes a new leading digit.
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++first_power;
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);

    const int n = static_cast<int>(digits.size());
    const int e = first_power - n + 1;  // power of ten of the last kept digit
    if (e >= -7 && e <= 7 && n + e <= kept_digits) {
        if (e >= 0) return digits + std::string(static_cast<std::size_t>(e), '0');
        const int integer_digits = n + e;
        // The point goes into the digits (or before them, behind zeros) in
        // place: GCC 12 takes `"." + std::string(...)` for a copy that may
        // overlap itself and warns (-Wrestrict) at -O2 and above.
        if (integer_digits > 0) {
            digits.insert(static_cast<std::size_t>(integer_digits), 1, '.');
            return digits;
        }
        digits.insert(0, static_cast<std::size_t>(-integer_digits), '0');
        digits.insert(0, 1, '.');
        return digits;
    }
    std::string text = digits.substr(0, 1);
    if (n > 1) {
        text += '.';
        text.append(digits, 1);
    }
    return text + exponent_text(first_power);
}

}  // namespace

std::string number_text(int value) {
    // Through long long so that the magnitude of the most negative value fits.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    std::string text(1, value < 0 ? '-' : ' ');
    text += std::to_string(magnitude);
    text += ' ';
    return text;
}

std::string number_text(float value) {
    // No computation of the program makes an infinity or a NaN; should one
    // appear, it is named rather than turned into digits.
    if (std::isnan(value)) return " NaN ";
    const std::string sign = std::signbit(value) && value != 0.0f ? "-" : " ";
    if (std::isinf(value)) return sign + "Inf ";
    if (value == 0.0f) return " 0 ";
    return sign + real_magnitude_text(std::fabs(value)) + " ";
}

}  // namespace corvamel
