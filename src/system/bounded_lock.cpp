#include "system/bounded_lock.hpp"

#include <signal.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>
#include <cmath>

#include "system/signal_dispositions.hpp"
#include "system/system_clock.hpp"

namespace corvamel {
namespace {

// How often the timer fires again once the deadline is past.
constexpr long repeat_nanoseconds = 20'000'000;

void wake_up(int) {}

timespec as_timespec(double seconds) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    if (t.tv_nsec <= 0 && t.tv_sec == 0) t.tv_nsec = 1;
    return t;
}

// The timer that interrupts a blocking flock at the deadline, and the
// disposition of its signal, both given back when the wait ends.
class WaitTimer {
public:
    explicit WaitTimer(double seconds) : signal_(SIGRTMIN + 2) {
        set_signal_action(signal_, wake_up, 0, &saved_);  // no SA_RESTART: flock returns EINTR
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = signal_;
        if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
        itimerspec when{};
        when.it_value = as_timespec(seconds);
        when.it_interval.tv_nsec = repeat_nanoseconds;
        armed_ = timer_settime(timer_, 0, &when, nullptr) == 0;
        if (!armed_) timer_delete(timer_);
    }
    ~WaitTimer() {
        // Deleted first: no expiry can be delivered once the handler is gone.
        if (armed_) timer_delete(timer_);
        restore_signal_action(signal_, saved_);
    }
    WaitTimer(const WaitTimer&) = delete;
    WaitTimer& operator=(const WaitTimer&) = delete;

    bool armed() const { return armed_; }

private:
    int signal_;
    struct sigaction saved_ {};
    timer_t timer_{};
    bool armed_ = false;
};

// An error that may be gone a moment later: a signal cut the call short, or
// the system's lock table (a network file system's lock service) was full.
bool passing(int error) { return error == EINTR || error == ENOLCK; }

int try_lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

}  // namespace

int lock_within(int fd, double seconds) {
    int error = try_lock(fd);
    if (error == 0) return 0;
    if (error != EWOULDBLOCK && !passing(error)) return error;

    const double deadline = monotonic_now() + seconds;
    const WaitTimer timer(seconds);
    for (;;) {
        if (error == ENOLCK || !timer.armed()) {
            // Asked again every few milliseconds: a lock the system could not
            // give may be there at the next call, and without a timer a
            // blocking call could not be cut short.
            const timespec pause = as_timespec(0.005);
            nanosleep(&pause, nullptr);
            error = try_lock(fd);
        } else {
            error = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
        }
        if (error == 0) return 0;
        if (error != EWOULDBLOCK && !passing(error)) return error;
        if (monotonic_now() >= deadline) return error == ENOLCK ? ENOLCK : ETIMEDOUT;
    }
}

int lock_at_once(int fd) { return try_lock(fd); }

bool nobody_holds(int fd) {
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
    ::flock(fd, LOCK_UN);
    return true;
}

void unlock(int fd) { ::flock(fd, LOCK_UN); }

}  // namespace corvamel
