// The random generator of the random suggestion: a 24-bit linear
// congruential state that lives for the whole run, reseeded from the time of
// day at each use.
#pragma once

#include <cstdint>

namespace corvamel {

class RandomGenerator {
public:
    // Advances the state; 0 <= result < 1.
    float next_random();
    // Replaces the upper 16 bits of the state from the time of day
    // (seconds since midnight, to the hundredth).
    void reseed_from_clock(float time_of_day);

    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = 327680;
};

}  // namespace corvamel
