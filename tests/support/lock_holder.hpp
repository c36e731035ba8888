// A child process that holds the exclusive lock on a file or folder, as
// another copy of the program would: for the tests of the waits and the
// sweep that look at who holds a lock.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace corvamel::testing {

// Returns once the child holds the lock on `path`. The child keeps it for
// `hold` and then ends, or without `hold` until it is killed.
inline pid_t hold_lock_in_child(const std::filesystem::path& path,
                                std::optional<std::chrono::milliseconds> hold = std::nullopt) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        [[maybe_unused]] const ssize_t n = write(ready[1], "x", 1);
        if (hold) {
            std::this_thread::sleep_for(*hold);
        } else {
            pause();
        }
        _exit(0);
    }
    char byte;
    [[maybe_unused]] const ssize_t n = read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    return child;
}

}  // namespace corvamel::testing
