// The lock's wait: bounded when another holder keeps it, over as soon as it
// lets go, and the timer's signal given back afterwards.
#include "system/bounded_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "support/lock_holder.hpp"
#include "support/test_folder.hpp"

namespace corvamel {
namespace {

using namespace std::chrono;
using testing::TempFolder;

TEST(BoundedLock, AHolderThatKeepsItEndsTheWaitAtItsTime) {
    TempFolder folder;
    // The hold is ten times the wait, so the lock cannot come free by itself in time.
    const pid_t holder = testing::hold_lock_in_child(folder.path(), milliseconds(3000));
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    const auto start = steady_clock::now();
    EXPECT_EQ(lock_within(fd, 0.3), ETIMEDOUT);
    const auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, milliseconds(290));
    // Half the holding time: a wait that lasted until the release would fail here.
    EXPECT_LT(waited, milliseconds(1500));
    struct sigaction now {};
    // All real-time signals are looked at, so the check does not depend on which one the timer
    // takes; the null action only reads.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        sigaction(s, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << s;
    }
    kill(holder, SIGKILL);
    // Once the child is reaped its descriptors are closed, so the next lock does not race with its
    // end.
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(lock_within(fd, 0.3), 0);
    unlock(fd);
    close(fd);
}

TEST(BoundedLock, TheWaitEndsWhenTheHolderLetsGo) {
    TempFolder folder;
    const pid_t holder = testing::hold_lock_in_child(folder.path(), milliseconds(200));
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    const auto start = steady_clock::now();
    // The limit is far above the 200 ms hold, so returning within two seconds shows the release
    // ended the wait.
    EXPECT_EQ(lock_within(fd, 10), 0);
    EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
    unlock(fd);
    close(fd);
    waitpid(holder, nullptr, 0);
}

}  // namespace
}  // namespace corvamel
