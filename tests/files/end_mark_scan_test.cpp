// The look at a read buffer for its end-of-file mark and its quiet groups,
// by each form the kernel level runs, against the reference, one byte at a
// time: a mark anywhere or nowhere, bytes on either side of 27 (and with
// the top bit set, which a signed compare would take for small ones) in
// any group, sizes that end inside a group, and maps that held other bits.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/end_mark_scan.hpp"

namespace corvamel {
namespace {

using Form = std::size_t (*)(const char*, std::size_t, std::uint64_t*);

std::vector<std::pair<const char*, Form>> forms() {
    std::vector<std::pair<const char*, Form>> all = {{"plain", find_end_mark_plain}, {"switch", find_end_mark}};
    if (find_end_mark_wide_available()) all.emplace_back("wide", find_end_mark_wide);
    return all;
}

TEST(EndMarkScan, EveryFormFindsTheReferencesMarkAndQuietGroups) {
    std::mt19937 random(2727);
    static constexpr char odd[] = {0, 9, 10, 12, 13, 14, 25, 26, 27, 31, '\x80', '\x9a', '\xff'};
    for (int round = 0; round < 300; ++round) {
        const std::size_t size = random() % (quiet_group * 40);
        std::string bytes(size, 'q');
        // Now and then a byte that is not a letter, in some groups and not others.
        const auto every = static_cast<unsigned>(1 + random() % 2000);
        for (char& c : bytes)
            if (random() % every == 0) c = odd[random() % sizeof odd];
        if (round % 3 == 0 && size > 0) bytes[random() % size] = 26;
        std::vector<std::uint64_t> want(quiet_map_words(size) + 1, 0x5a5a);
        const std::size_t mark = find_end_mark_reference(bytes.data(), size, want.data());
        for (const auto& [name, form] : forms()) {
            std::vector<std::uint64_t> got(quiet_map_words(size) + 1, ~std::uint64_t{0});
            SCOPED_TRACE(std::string(name) + ", round " + std::to_string(round));
            ASSERT_EQ(form(bytes.data(), size, got.data()), mark);
            got.back() = want.back();  // beyond the map: not the scan's
            ASSERT_EQ(got, want);
        }
    }
}

// What the reference itself says, on groups made to be quiet or not.
TEST(EndMarkScan, QuietGroupsHoldNoByteBelow27AndLieBeforeTheMark) {
    std::string bytes(quiet_group * 5 + 100, 'A');
    bytes[quiet_group * 1 + 7] = 27;                  // still quiet
    bytes[quiet_group * 2 + 255] = 25;                // busy
    bytes[quiet_group * 3] = static_cast<char>(0xC8);  // quiet: 200
    bytes[quiet_group * 4 + 30] = 26;                 // the mark: busy, and the end
    for (const auto& [name, form] : forms()) {
        std::uint64_t quiet[2];
        EXPECT_EQ(form(bytes.data(), bytes.size(), quiet), quiet_group * 4 + 30) << name;
        EXPECT_EQ(quiet[0], 0b1011u) << name;
        // Without the mark the last whole group is quiet, the bytes behind it are never.
        bytes[quiet_group * 4 + 30] = 'A';
        EXPECT_EQ(form(bytes.data(), bytes.size(), quiet), bytes.size()) << name;
        EXPECT_EQ(quiet[0], 0b11011u) << name;
        EXPECT_TRUE(quiet_group_at(quiet, quiet_group * 4 + 255));
        EXPECT_FALSE(quiet_group_at(quiet, quiet_group * 2));
        bytes[quiet_group * 4 + 30] = 26;
    }
}

}  // namespace
}  // namespace corvamel
