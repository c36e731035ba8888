#include "passwords/random_generator.hpp"

#include <gtest/gtest.h>

namespace corvamel {
namespace {

TEST(RandomGenerator, FirstValueFromTheStartState) {
    RandomGenerator generator;
    EXPECT_EQ(generator.state(), 327680u);
    EXPECT_EQ(generator.next_random(), 11837123.0f / 16777216.0f);
    EXPECT_EQ(generator.state(), 11837123u);
    EXPECT_NEAR(11837123.0 / 16777216.0, 0.7055475, 1e-7);
}

TEST(RandomGenerator, FollowsTheRecurrenceAndStaysBelowOne) {
    RandomGenerator generator;
    std::uint64_t state = 327680;
    for (int i = 0; i < 10000; ++i) {
        state = (state * 16598013u + 12820163u) % 16777216u;
        const float r = generator.next_random();
        ASSERT_EQ(generator.state(), state);
        ASSERT_EQ(r, static_cast<float>(state) / 16777216.0f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(RandomGenerator, ReseedReplacesTheUpperSixteenBits) {
    RandomGenerator generator;
    generator.next_random();  // state 11,837,123 = 0xB49EC3: low byte 0xC3

    // 12:34:56.78 is 45296.78 seconds. As a single-precision number it is
    // 11595976 / 256 = 45296.78125: exponent 15 (biased 142 = 0x8E) and
    // fraction bits 11595976 - 2^23 = 3207368 = 0x30F0C8, so the bit
    // pattern is 0x47000000 | 0x30F0C8 = 0x4730F0C8. Low half 0xF0C8 XOR
    // high half 0x4730 is 0xB7F8.
    generator.reseed_from_clock(((12 * 60 + 34) * 60 + 56) + 78 / 100.0f);
    EXPECT_EQ(generator.state(), 0xB7F8C3u);

    // 1.0 is 0x3F800000: 0x0000 XOR 0x3F80.
    generator.reseed_from_clock(1.0f);
    EXPECT_EQ(generator.state(), 0x3F80C3u);

    // Midnight: all bits zero, only the low byte is left.
    generator.reseed_from_clock(0.0f);
    EXPECT_EQ(generator.state(), 0x0000C3u);
}

}  // namespace
}  // namespace corvamel
