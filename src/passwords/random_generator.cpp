/*
 * Each draw steps one 24-bit state; reseeding keeps its low byte, so earlier draws still count.
 */
#include "passwords/random_generator.hpp"

#include <bit>

namespace corvamel {

float RandomGenerator::next_random() {
    state_ = (state_ * 16598013u + 12820163u) & 0xFFFFFFu;
    // 24 bits fit a float exactly, so no result rounds up to 1.
    return static_cast<float>(state_) / 16777216.0f;
}

void RandomGenerator::reseed_from_clock(float time_of_day) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(time_of_day);
    const std::uint32_t word = (bits & 0xFFFFu) ^ (bits >> 16);
    state_ = (word << 8) | (state_ & 0xFFu);
}

}  // namespace corvamel
