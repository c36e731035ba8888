#include "system/device_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "system/system_clock.hpp"

namespace corvamel {
namespace {

// How often a named pipe is tried again while it waits for its reader.
constexpr double reader_look_interval = 0.02;

}  // namespace

DeviceOpening open_device_for_output(const std::string& path, double reader_wait_seconds) {
    struct stat info {};
    const bool pipe_target = ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    // Without a reader a non-blocking open of a named pipe fails at once (ENXIO).
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | (pipe_target ? O_NONBLOCK : 0);
    DeviceOpening opening;
    opening.fd = UniqueFd(::open(path.c_str(), flags, 0600));
    const double give_up = monotonic_now() + reader_wait_seconds;
    while (!opening.fd && pipe_target && errno == ENXIO && monotonic_now() < give_up) {
        sleep_until(monotonic_now() + reader_look_interval);
        opening.fd = UniqueFd(::open(path.c_str(), flags, 0600));
    }
    if (!opening.fd) {
        opening.error = errno;
        opening.no_reader = pipe_target && errno == ENXIO;
        return opening;
    }
    if (pipe_target) ::fcntl(opening.fd.get(), F_SETFL, ::fcntl(opening.fd.get(), F_GETFL) & ~O_NONBLOCK);
    return opening;
}

}  // namespace corvamel
