/*
 * Wraps the raw read, write, pipe and memory-file calls so that callers get byte counts, error
 * numbers or owned descriptors. The single reads and writes retry only on EINTR and hand EAGAIN
 * back to the caller, while write_all waits it out with poll. read_from_start is built on
 * pread_all, so the descriptor's own offset stays where it was.
 */
#include "system/descriptors.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace corvamel {

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The result of the wait is not looked at: after readiness, an error or one second,
            // the next write decides.
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 1000);
            continue;
        }
        if (done < 0) return errno;
        if (done == 0) return EIO;
        // If 4 of 10 bytes were taken, the view now holds the last 6 and the loop writes those.
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return 0;
}

long read_some(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

long pread_all(int fd, char* buffer, std::size_t size, FileOffset offset) {
    std::size_t got = 0;
    while (got < size) {
        // With `size` 100 and 60 bytes already read, this asks for 40 at `offset` + 60.
        const ssize_t n = ::pread(fd, buffer + got, size - got, offset + static_cast<FileOffset>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

long write_some(int fd, std::string_view bytes) {
    for (;;) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        return static_cast<long>(done);
    }
}

bool set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // F_SETFL replaces the status flags as a whole, so the current ones are read first; otherwise
    // O_APPEND, say, would be lost.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::pair<UniqueFd, UniqueFd> make_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

UniqueFd make_memory_file(const char* name) { return UniqueFd(::memfd_create(name, MFD_CLOEXEC)); }

std::string read_from_start(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    const long got = pread_all(fd, bytes.data(), limit, 0);
    // A failed read gives an empty string, just as an empty file does.
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace corvamel
