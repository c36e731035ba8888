/*
 * Reads the monotonic and the wall clock through POSIX calls and turns monotonic deadlines into
 * waits for poll.
 */
#include "system/system_clock.hpp"

#include <poll.h>
#include <time.h>

#include <cmath>

namespace corvamel {

double monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

float local_time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const long hundredths =
        ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 100L + now.tv_nsec / 10'000'000L;
    return static_cast<float>(hundredths) / 100.0f;
}

int milliseconds_until(double deadline) {
    const double left = deadline - monotonic_now();
    // Rounded up so that poll does not wake early: 0.0004 s left gives 1 ms, not 0.
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000.0));
}

void sleep_until(double deadline) {
    for (;;) {
        const double left = deadline - monotonic_now();
        if (left <= 0) return;
        // A signal makes poll return early; the loop then works out the time left again.
        poll(nullptr, 0, static_cast<int>(std::ceil(left * 1000.0)));
    }
}

}  // namespace corvamel
