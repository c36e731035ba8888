// The lock's wait: bounded when another holder keeps it, over as soon as it
// lets go, and the timer's signal given back afterwards.
#include "system/bounded_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "support/test_folder.hpp"

namespace corvamel {
namespace {

using namespace std::chrono;
using testing::TempFolder;

// A child that holds the lock on `path` for `hold`; returns once it does.
pid_t hold_elsewhere(const TempFolder& folder, milliseconds hold) {
    // The child writes its byte after flock has returned, and the read below blocks until then, so
    // on return the lock is held and the callers need no sleep.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        // The folder is opened anew after the fork because flock belongs to the open file
        // description: an inherited descriptor would share its lock with the parent and hold
        // nobody up.
        const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        ::flock(fd, LOCK_EX);
        [[maybe_unused]] const ssize_t n = write(ready[1], "x", 1);
        std::this_thread::sleep_for(hold);
        _exit(0);
    }
    char byte;
    [[maybe_unused]] const ssize_t n = read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    return child;
}

TEST(BoundedLock, AHolderThatKeepsItEndsTheWaitAtItsTime) {
    TempFolder folder;
    const pid_t holder = hold_elsewhere(folder, milliseconds(3000));
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    const auto start = steady_clock::now();
    EXPECT_EQ(lock_within(fd, 0.3), ETIMEDOUT);
    const auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, milliseconds(290));
    EXPECT_LT(waited, milliseconds(1500));
    struct sigaction now {};
    // The test does not name the signal the wait uses, so it looks at each real-time one; a
    // handler left behind fails with its number.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        sigaction(s, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << s;
    }
    // Killing alone is not enough: waitpid makes sure the child's descriptor is closed and its
    // lock gone before the next attempt.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(lock_within(fd, 0.3), 0);
    unlock(fd);
    close(fd);
}

TEST(BoundedLock, TheWaitEndsWhenTheHolderLetsGo) {
    TempFolder folder;
    const pid_t holder = hold_elsewhere(folder, milliseconds(200));
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    const auto start = steady_clock::now();
    // The 10 s limit is far above the 200 ms hold, so success within 2 s means the release ended
    // the wait.
    EXPECT_EQ(lock_within(fd, 10), 0);
    EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
    unlock(fd);
    close(fd);
    waitpid(holder, nullptr, 0);
}

}  // namespace
}  // namespace corvamel
