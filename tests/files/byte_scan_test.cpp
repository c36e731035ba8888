// The line-byte scans in their fast forms against their references, one
// byte at a time, on random blocks at every alignment: bytes 0, 10 and 13,
// the same with the top bit set (which a signed compare or a wrong mask
// would take for them), line feeds directly behind a carriage return, and
// a byte in front of the block that is or is not a carriage return.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "files/byte_scan.hpp"

namespace corvamel {
namespace {

std::string random_bytes(std::mt19937& random, std::size_t size, int density) {
    static constexpr char interesting[] = {0, 10, 13, '\x8a', '\x8d', '\x80', 26, ' ', 'A'};
    std::string bytes(size, 'x');
    for (char& c : bytes) {
        if (static_cast<int>(random() % 100) >= density) continue;
        c = random() % 3 == 0 ? "\r\n"[random() % 2] : interesting[random() % sizeof interesting];
    }
    // Some runs of plain line ends, so that plain_line_block says yes as well as no.
    for (std::size_t at = random() % 40; at + 1 < size; at += 2 + random() % 30) {
        bytes[at] = '\r';
        bytes[at + 1] = '\n';
    }
    return bytes;
}

std::string plain_lines(std::mt19937& random, std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += std::string(random() % 12, 'P') + "\r\n";
    return bytes;
}

TEST(ByteScan, FastFormsMatchTheReferences) {
    std::mt19937 random(0x5CA7);
    for (int round = 0; round < 400; ++round) {
        const std::string bytes =
            round % 4 == 3 ? plain_lines(random, 64 * 8 + 80) : random_bytes(random, 64 * 8 + 80, round % 50);
        for (std::size_t offset = 1; offset + 64 <= bytes.size(); offset += 1 + random() % 23) {
            const char* p = bytes.data() + offset;
            SCOPED_TRACE("round " + std::to_string(round) + " offset " + std::to_string(offset));
            ASSERT_EQ(line_byte_mask(p), line_byte_mask_reference(p));
            const LineByteMasks fast = line_byte_masks(p), reference = line_byte_masks_reference(p);
            ASSERT_EQ(fast.carriage_returns, reference.carriage_returns);
            ASSERT_EQ(fast.line_feeds, reference.line_feeds);
            ASSERT_EQ(fast.zeros, reference.zeros);
            ASSERT_EQ(line_byte_mask(p), reference.carriage_returns | reference.line_feeds | reference.zeros);
            std::uint64_t fast_returns = 1, reference_returns = 2;
            ASSERT_EQ(plain_line_block(p, fast_returns), plain_line_block_reference(p, reference_returns));
            ASSERT_EQ(fast_returns, reference_returns);
        }
    }
}

// The fixed blocks that decide plain_line_block: a line end split by the
// block's front edge, a line feed alone, a byte 0, a return at the end.
TEST(ByteScan, PlainLineBlockCases) {
    struct Case {
        const char* what;
        char before;
        std::string block;
        bool plain;
    };
    const std::string letters(64, 'a');
    auto with = [&](std::size_t at, std::string_view put) {
        std::string block = letters;
        block.replace(at, put.size(), put);
        return block;
    };
    const Case cases[] = {
        {"no line end", 'a', letters, true},
        {"line ends inside", 'a', with(10, "\r\nb\r\n"), true},
        {"line feed first, carriage return in front", '\r', with(0, "\n"), true},
        {"line feed first, letter in front", 'a', with(0, "\n"), false},
        {"lone line feed", 'a', with(30, "\n"), false},
        {"lone carriage return inside", 'a', with(30, "\ra"), false},
        {"carriage return last: its line feed is the next block's", 'a', with(63, "\r"), true},
        {"byte 0", 'a', with(5, std::string(1, '\0')), false},
        {"line feed then carriage return", 'a', with(20, "\n\r"), false},
    };
    for (const Case& c : cases) {
        const std::string bytes = c.before + c.block;
        std::uint64_t fast = 0, reference = 0;
        EXPECT_EQ(plain_line_block(bytes.data() + 1, fast), c.plain) << c.what;
        EXPECT_EQ(plain_line_block_reference(bytes.data() + 1, reference), c.plain) << c.what;
        EXPECT_EQ(fast, reference) << c.what;
    }
}

TEST(ByteScan, BitCountMatchesPopcount) {
    std::mt19937_64 random(7);
    for (std::uint64_t bits : {std::uint64_t{0}, ~std::uint64_t{0}, std::uint64_t{1} << 63, std::uint64_t{1}})
        EXPECT_EQ(bit_count(bits), static_cast<unsigned>(std::popcount(bits)));
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t bits = random() & random();  // sparse as well as dense
        ASSERT_EQ(bit_count(bits), static_cast<unsigned>(std::popcount(bits)));
    }
}

}  // namespace
}  // namespace corvamel
