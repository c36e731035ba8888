/*
 * Counts a file's line feeds through one static 64 KiB buffer, so calls must not overlap.
 */
#include "support/memchr_floor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace corvamel::bench {

std::int64_t memchr_lines(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    static char block[64 * 1024];
    std::int64_t lines = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got <= 0) break;
        const char* at = block;
        const char* const end = block + got;
        while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))))) {
            ++lines;
            // Stepping past the match keeps it from being found again; at the block's end, the
            // next is read.
            if (++at == end) break;
        }
    }
    ::close(fd);
    // Text after the last line feed adds nothing: "A\nB" gives 1.
    return lines;
}

}  // namespace corvamel::bench
