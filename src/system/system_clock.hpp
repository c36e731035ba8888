// The clocks the back ends hand to the console: monotonic seconds for pauses
// and elapsed times, and the local time of day to the hundredth.
#pragma once

namespace corvamel {

double monotonic_now();
// Seconds since local midnight, cut to hundredths.
float local_time_of_day();
// Whole milliseconds from now to `deadline` (monotonic seconds), rounded
// up; 0 once it has passed. For the timeouts of poll.
int milliseconds_until(double deadline);
// Sleeps until the monotonic clock reaches `deadline` (signals do not cut it short).
void sleep_until(double deadline);

}  // namespace corvamel
