#include "system/random_bytes.hpp"

#include <sys/random.h>
#include <time.h>

#include <cerrno>

namespace corvamel {

void random_bytes(unsigned char* bytes, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::getrandom(bytes + got, count - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            static unsigned counter = 0;
            // clock_gettime, which the program binds anyway: time() would be
            // one more function of the C library to bind at every start.
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            unsigned long seed = static_cast<unsigned long>(now.tv_sec ^ now.tv_nsec) * 2654435761UL + ++counter;
            for (; got < count; ++got, seed = seed * 6364136223846793005UL + 1442695040888963407UL)
                bytes[got] = static_cast<unsigned char>(seed >> 33);
        }
    }
}

}  // namespace corvamel
