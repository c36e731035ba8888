#include "support/key_notation.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvamel::testing {
namespace {

using K = Key;

TEST(KeyNotation, Parses) {
    const struct {
        std::string_view text;
        std::vector<Key> keys;
    } cases[] = {
        {"", {}},
        {"7<enter>y", {K::character('7'), K::character(13), K::character('y')}},
        {"<f4>", {K::function_key(4)}},
        {"<F10><f1>", {K::function_key(10), K::function_key(1)}},
        {"<esc><tab><bs><c-t><c-c>",
         {K::character(27), K::character(9), K::character(8), K::character(20), K::character(3)}},
        {"<del><ins><left><right><up><down>",
         {K::named(Special::del), K::named(Special::insert), K::named(Special::left),
          K::named(Special::right), K::named(Special::up), K::named(Special::down)}},
        {"<home><end><c-left><c-right><c-end><other>",
         {K::named(Special::home), K::named(Special::end), K::named(Special::ctrl_left),
          K::named(Special::ctrl_right), K::named(Special::ctrl_end), K::named(Special::other)}},
        {"<Enter>", {K::character(13)}},
        {"a<lt>b>", {K::character('a'), K::character('<'), K::character('b'), K::character('>')}},
        {"<x00><x81><xFF><xfe>", {K::character(0), K::character(0x81), K::character(0xFF), K::character(0xFE)}},
        {" \"", {K::character(' '), K::character('"')}},
        // UTF-8 characters stand for their code page 437 codes.
        {"\xC3\x87\xC3\xA9\xE2\x96\x88", {K::character(0x80), K::character(0x82), K::character(0xDB)}},
        // A byte that does not start a UTF-8 character stands for itself.
        {"\x81", {K::character(0x81)}},
    };
    for (const auto& c : cases) EXPECT_EQ(keys_from_notation(c.text), c.keys) << c.text;
}

TEST(KeyNotation, RefusesWhatItDoesNotKnow) {
    for (const std::string_view text : {"<", "a<b", "<f0>", "<f11>", "<f01>", "<x1>", "<xg0>", "<>", "<pgup>",
                                        "\xE2\x82\xAC" /* euro sign: no code */}) {
        EXPECT_THROW(keys_from_notation(text), std::invalid_argument) << text;
    }
}

TEST(KeyNotation, WritesEveryKeySoThatItReadsBack) {
    std::vector<Key> keys;
    for (int code = 0; code < 256; ++code) keys.push_back(K::character(static_cast<std::uint8_t>(code)));
    for (int n = 1; n <= 10; ++n) keys.push_back(K::function_key(n));
    for (const Special s : {Special::up, Special::down, Special::left, Special::right, Special::ctrl_left,
                            Special::ctrl_right, Special::home, Special::end, Special::ctrl_end,
                            Special::insert, Special::del, Special::other})
        keys.push_back(K::named(s));
    for (const Key& key : keys) {
        const std::string text = key_notation(key);
        EXPECT_EQ(keys_from_notation(text), std::vector<Key>{key}) << text;
    }
    EXPECT_EQ(key_notation(K::character(13)), "<enter>");
    EXPECT_EQ(key_notation(K::character('<')), "<lt>");
    EXPECT_EQ(key_notation(K::character('S')), "S");
    EXPECT_EQ(key_notation(K::character(0x81)), "<x81>");
    EXPECT_EQ(key_notation(K::function_key(4)), "<f4>");
    EXPECT_EQ(key_notation(K::named(Special::ctrl_left)), "<c-left>");
}

}  // namespace
}  // namespace corvamel::testing
