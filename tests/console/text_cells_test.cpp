// The cells of a text, by each form the kernel level runs, against the
// plain form: every code, every colour pair, every length up to a few times
// the sixteen characters a shuffle takes, and not one cell written past the
// text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text_cells.hpp"

namespace corvamel {
namespace {

TEST(TextCells, EveryFormWritesThePlainCellsAndNoMore) {
    std::vector<std::pair<const char*, void (*)(Cell*, std::string_view, Colours)>> forms = {
        {"switch", put_cells}};
    if (put_cells_shuffled_available()) forms.emplace_back("shuffled", put_cells_shuffled);
    const Cell guard{'#', Colours{9, 2}};
    for (int length = 0; length <= 100; ++length) {
        for (int round = 0; round < 8; ++round) {
            std::string text;
            for (int i = 0; i < length; ++i) text += static_cast<char>((i * 37 + round * 101 + length) % 256);
            const Colours colours{static_cast<std::uint8_t>((round * 5 + length) % 16),
                                  static_cast<std::uint8_t>((round + length) % 8)};
            std::vector<Cell> expected(static_cast<std::size_t>(length) + 2, guard);
            put_cells_plain(expected.data() + 1, text, colours);
            for (int i = 0; i < length; ++i)
                ASSERT_EQ(expected[static_cast<std::size_t>(i) + 1],
                          (Cell{static_cast<std::uint8_t>(text[i]), colours}));
            for (const auto& [name, form] : forms) {
                std::vector<Cell> got(static_cast<std::size_t>(length) + 2, guard);
                form(got.data() + 1, text, colours);
                ASSERT_EQ(got, expected) << name << ", length " << length << ", round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace corvamel
