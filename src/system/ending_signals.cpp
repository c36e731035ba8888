#include "system/ending_signals.hpp"

#include <atomic>
#include <cerrno>
#include <iterator>

#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

constexpr std::size_t signal_count = std::size(ending_signals);
constexpr std::size_t clean_up_count = static_cast<std::size_t>(EndingCleanUp::terminal) + 1;

using CleanUp = void (*)() noexcept;
using Taker = bool (*)(int) noexcept;

std::atomic<CleanUp> clean_ups[clean_up_count];
std::atomic<Taker> taker{nullptr};

// Changed outside handlers only: how many owners catch each signal, and
// what it was set to before the first of them.
int owners[signal_count] = {};
struct sigaction before[signal_count];

void on_ending_signal(int signal) {
    const int saved_errno = errno;
    if (const Taker take_up = taker.load(); take_up != nullptr && take_up(signal)) {
        errno = saved_errno;
        return;
    }
    end_by_signal(signal);
}

}  // namespace

void set_ending_clean_up(EndingCleanUp which, void (*clean_up)() noexcept) {
    clean_ups[static_cast<std::size_t>(which)].store(clean_up);
}

void set_ending_signal_taker(bool (*take_up)(int signal) noexcept) { taker.store(take_up); }

void end_by_signal(int signal) noexcept {
    for (auto& clean_up : clean_ups)
        if (const CleanUp run = clean_up.load()) run();
    die_by_default_action(signal);
}

EndingSignalsCaught::EndingSignalsCaught(bool all) {
    for (std::size_t i = 0; i < signal_count; ++i) {
        if (owners[i] == 0) {
            struct sigaction now {};
            if (sigaction(ending_signals[i], nullptr, &now) != 0) continue;
            if (!all && now.sa_handler != SIG_DFL) continue;
            // SA_RESTART: a signal taken up returns to calls that go on.
            set_signal_action(ending_signals[i], on_ending_signal, SA_RESTART, &before[i]);
        }
        ++owners[i];
        caught_[i] = true;
    }
}

EndingSignalsCaught::~EndingSignalsCaught() {
    for (std::size_t i = 0; i < signal_count; ++i) {
        if (!caught_[i] || --owners[i] > 0) continue;
        struct sigaction now {};
        // Put back only where ours is still the one set.
        if (sigaction(ending_signals[i], nullptr, &now) == 0 && now.sa_handler == on_ending_signal)
            restore_signal_action(ending_signals[i], before[i]);
    }
}

}  // namespace corvamel
