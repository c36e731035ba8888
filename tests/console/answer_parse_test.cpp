/*
 * Checks, table by table, how a typed line becomes an answer. A text answer is either a string or
 * an empty optional, which means the line has to be asked for again. A number answer carries a
 * verdict beside a 16-bit value, and the value counts only when the verdict is accepted. Two
 * number parsers are covered: one wants the whole line to be a number, the other takes the number
 * a text begins with and ignores the rest.
 */
#include "console/answer_parse.hpp"

#include <gtest/gtest.h>

namespace corvamel {
namespace {

TEST(TextAnswer, Table) {
    // An empty optional is not the same as an empty answer: a blank line is accepted as "", while
    // a rejected line yields no string at all.
    const std::optional<std::string> redo;
    // In front of an answer blanks, tabs and line feeds are dropped. A quote in first place keeps
    // blanks and commas up to the next quote, behind which nothing but blanks may follow. Without
    // that quote, a comma makes the line two answers and rejects it.
    const struct {
        std::string_view line;
        std::optional<std::string> answer;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"abc", "abc"},
        {"  abc  ", "abc"},
        {"\t\n abc", "abc"},
        {"a b  c ", "a b  c"},
        {"abc\t", "abc\t"},  // only blanks are removed behind the answer
        {"\"  abc  \"", "  abc  "},
        {"  \"abc\"   ", "abc"},
        {"\"a,b\"", "a,b"},
        {"\"abc", "abc"},  // no closing quote: up to the end of the line
        {"\" abc  ", " abc  "},
        {"\"\"", ""},
        {"\"", ""},
        {"ab\"c\"", "ab\"c\""},  // a quote inside an unquoted answer is kept
        {"a,b", redo},
        {"abc,", redo},
        {",", redo},
        {"\"abc\"x", redo},
        {"\"abc\" x", redo},
        {"\"abc\",", redo},
        {"\"abc\"\t", redo},
        {"\"abc\"\"", redo},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_text_answer(c.line), c.answer) << '[' << c.line << ']';
}

// `value` must lie within -32768 to 32767, or the cast would change the expected number.
constexpr NumberAnswer ok(int value) {
    return NumberAnswer{NumberVerdict::accepted, static_cast<std::int16_t>(value)};
}
constexpr NumberAnswer redo{NumberVerdict::redo, 0};
constexpr NumberAnswer overflow{NumberVerdict::overflow, 0};

// The value is compared only for accepted answers, so the 0 in `redo` and `overflow` is mere
// filling. The verdicts are cast to int so that a failure prints them as numbers.
void expect_answer(const NumberAnswer& got, const NumberAnswer& want, std::string_view line) {
    EXPECT_EQ(static_cast<int>(got.verdict), static_cast<int>(want.verdict)) << '[' << line << ']';
    if (want.verdict == NumberVerdict::accepted) {
        EXPECT_EQ(got.value, want.value) << '[' << line << ']';
    }
}

TEST(NumberAnswer, Table) {
    // Form is judged before size: "99999abc" is rejected as not a number, not reported as an
    // overflow. Size is judged after rounding: 32767.5 goes to the even 32768 and overflows, while
    // -32768.5 goes to the even -32768 and fits. A hex number of FFFF has all 16 bits set and so
    // reads as -1; leading zeros don't count towards its size.
    const struct {
        std::string_view line;
        NumberAnswer answer;
    } cases[] = {
        {"", ok(0)},
        {" \t ", ok(0)},
        {"12", ok(12)},
        {" 1 2 ", ok(12)},
        {"\t1\t2", ok(12)},
        {"+7", ok(7)},
        {"-7", ok(-7)},
        {"- 7", ok(-7)},
        {"007", ok(7)},
        {"32767", ok(32767)},
        {"-32768", ok(-32768)},
        {"32768", overflow},
        {"-32769", overflow},
        {"40000", overflow},
        {"99999999999999999999", overflow},
        // Halves go to the even neighbour; anything above a half goes up.
        {"2.5", ok(2)},
        {"3.5", ok(4)},
        {"-2.5", ok(-2)},
        {"-3.5", ok(-4)},
        {".5", ok(0)},
        {"1.5", ok(2)},
        {"2.50000000000001", ok(3)},
        {"2.49999999999999", ok(2)},
        {"0.49", ok(0)},
        {"-0.4", ok(0)},
        {"32767.4", ok(32767)},
        {"32767.5", overflow},
        {"-32768.5", ok(-32768)},
        {"-32768.6", overflow},
        {"5.", ok(5)},
        {"0.000", ok(0)},
        // Exponents, E or D, either case.
        {"1E3", ok(1000)},
        {"1e3", ok(1000)},
        {"1D3", ok(1000)},
        {"1.5d1", ok(15)},
        {"125E-2", ok(1)},
        {"25e-1", ok(2)},
        {"1E+2", ok(100)},
        {"1 E 2", ok(100)},
        {"0E99999", ok(0)},
        {"1E-99999", ok(0)},
        {"1E99999", overflow},
        {"1E999999999999999999999", overflow},
        {"0.0001E4", ok(1)},
        {"3.2767E4", ok(32767)},
        // Hex and octal numbers are 16-bit patterns.
        {"&H1F", ok(31)},
        {"&h1f", ok(31)},
        {"& H 1 F", ok(31)},
        {"&HFFFF", ok(-1)},
        {"&H8000", ok(-32768)},
        {"&H7FFF", ok(32767)},
        {"&H0000FFFF", ok(-1)},
        {"&H10000", overflow},
        {"&O17", ok(15)},
        {"&o177777", ok(-1)},
        {"&O200000", overflow},
        // Not numbers, or numbers with something behind them.
        {"12abc", redo},
        {"abc", redo},
        {"1,2", redo},
        {"+", redo},
        {"-", redo},
        {".", redo},
        {"-.", redo},
        {"1e", redo},
        {"1e+", redo},
        {"e5", redo},
        {"--5", redo},
        {"1.2.3", redo},
        {"&H", redo},
        {"&O", redo},
        {"&", redo},
        {"&17", redo},
        {"&O8", redo},
        {"&HG", redo},
        {"-&H1", redo},
        {"\"12\"", redo},
        {"99999abc", redo},
    };
    for (const auto& c : cases) expect_answer(parse_number_answer(c.line), c.answer, c.line);
}

TEST(LeadingNumber, StopsWhereTheNumberDoes) {
    // There is no redo here: a text that doesn't begin with a number gives 0. An exponent without
    // digits is left out, so "1e" is 1, and blanks between digits are still skipped, so " 1 2 x"
    // is 12. A number too large is an overflow whatever follows it.
    const struct {
        std::string_view text;
        NumberAnswer answer;
    } cases[] = {
        {"", ok(0)},          {"abc", ok(0)},      {"12abc", ok(12)},   {" 1 2 x", ok(12)},
        {"7,5", ok(7)},       {"2.5 letters", ok(2)}, {"3.5", ok(4)},   {"1e", ok(1)},
        {"1E1x", ok(10)},     {"&H", ok(0)},       {"&HFz", ok(15)},    {"-", ok(0)},
        {"40000", overflow},  {"1E9 and more", overflow},
    };
    for (const auto& c : cases) expect_answer(parse_leading_number(c.text), c.answer, c.text);
}

}  // namespace
}  // namespace corvamel
