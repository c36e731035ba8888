// Dispositions set for a while are put back exactly, nested or not, and a
// signal ignored meanwhile reaches no handler.
#include "system/signal_dispositions.hpp"

#include <signal.h>

#include <gtest/gtest.h>

namespace corvamel {
namespace {

// The handler writes this while the test reads it, hence volatile and sig_atomic_t, the type a
// handler may store to.
volatile sig_atomic_t handled = 0;
void count_signal(int) { handled = handled + 1; }

// A null new action makes sigaction report the disposition and change nothing.
struct sigaction current(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now;
}

TEST(SignalIgnored, PutsBackTheHandlerAndItsFlagsWhenNestedOwnersEnd) {
    struct sigaction saved {};
    set_signal_action(SIGUSR2, count_signal, SA_RESTART, &saved);
    handled = 0;
    {
        const SignalIgnored outer(SIGUSR2);
        {
            const SignalIgnored inner(SIGUSR2);
            EXPECT_EQ(current(SIGUSR2).sa_handler, SIG_IGN);
        }
        EXPECT_EQ(current(SIGUSR2).sa_handler, SIG_IGN) << "the inner owner puts back what it found";
        // The outer owner is still in force, so the signal is discarded when raised and is not
        // kept for the handler that returns later.
        raise(SIGUSR2);
        EXPECT_EQ(handled, 0);
    }
    // The flags are checked as well as the handler: putting back the function alone would lose
    // SA_RESTART.
    const struct sigaction after = current(SIGUSR2);
    EXPECT_EQ(after.sa_handler, count_signal);
    EXPECT_TRUE(after.sa_flags & SA_RESTART);
    raise(SIGUSR2);
    EXPECT_EQ(handled, 1);
    restore_signal_action(SIGUSR2, saved);
}

TEST(SignalIgnored, InterruptsAroundAChildAreBothIgnoredThenGivenBack) {
    struct sigaction saved_interrupt {}, saved_quit {};
    // The two signals start with different dispositions, so giving both the same one back would
    // fail below.
    set_signal_action(SIGINT, count_signal, 0, &saved_interrupt);
    set_signal_action(SIGQUIT, SIG_DFL, 0, &saved_quit);
    {
        const InterruptsIgnored interrupts;
        EXPECT_EQ(current(SIGINT).sa_handler, SIG_IGN);
        EXPECT_EQ(current(SIGQUIT).sa_handler, SIG_IGN);
    }
    EXPECT_EQ(current(SIGINT).sa_handler, count_signal);
    EXPECT_EQ(current(SIGQUIT).sa_handler, SIG_DFL);
    restore_signal_action(SIGQUIT, saved_quit);
    restore_signal_action(SIGINT, saved_interrupt);
}

}  // namespace
}  // namespace corvamel
