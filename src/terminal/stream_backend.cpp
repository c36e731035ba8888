#include "terminal/stream_backend.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "core/fatal.hpp"
#include "console/screen_text.hpp"
#include "system/child_process.hpp"
#include "system/descriptors.hpp"
#include "system/system_clock.hpp"

namespace corvamel {

StreamBackend::StreamBackend(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}

StreamBackend::~StreamBackend() = default;

double StreamBackend::monotonic_seconds() { return monotonic_now(); }

float StreamBackend::time_of_day() { return local_time_of_day(); }

void StreamBackend::present(const Screen& screen, Moment moment) {
    if (moment == Moment::wait) write_screen(screen);
}

Backend::ChildRun StreamBackend::run_child(const std::vector<std::string>& argv, const Screen&, Colours,
                                           const std::function<void(std::string_view)>& output) {
    return ChildRun{run_child_collecting_output(argv, output), std::nullopt};
}

void StreamBackend::finish(const Screen& screen) {
    if (finished_) return;
    finished_ = true;
    try {
        write_screen(screen);
    } catch (const TerminalLost&) {
        // Nobody is reading any more; there is nothing left to tell them.
    }
}

void StreamBackend::write_screen(const Screen& screen) {
    if (output_lost_ || (last_written_ && *last_written_ == screen)) return;
    last_written_ = screen;
    const std::string text = screen_text(screen) + "\f\n";
    if (const int error = write_all(output_fd_, text); error != 0) {
        output_lost_ = true;
        // A closed reader ends the run as SIGPIPE would have.
        throw TerminalLost{error == EPIPE ? 128 + SIGPIPE : 1};
    }
}

bool StreamBackend::read_input(int timeout_ms) {
    pollfd input{input_fd_, POLLIN, 0};
    const int ready = ::poll(&input, 1, timeout_ms);
    if (ready <= 0) return false;  // nothing yet (or a signal): the caller looks again
    const long n = read_some(input_fd_, input_buffer_.data(), input_buffer_.size());
    if (n < 0 && errno == EAGAIN) return false;
    if (n <= 0) {
        // The end of the input (a read error counts as one: no more keys
        // will come, and waiting for them would never end).
        input_ended_ = true;
        decoder_.end_of_input();
        return false;
    }
    decoder_.feed(std::string_view(input_buffer_.data(), static_cast<std::size_t>(n)));
    return true;
}

std::optional<Key> StreamBackend::key_ready() {
    for (;;) {
        if (std::optional<Key> key = decoder_.next_key()) return key;
        // What has come already, the end of the input included (which
        // makes a last ESC a key), without waiting for more.
        if (input_ended_ || !read_input(0)) return decoder_.next_key();
    }
}

std::optional<Key> StreamBackend::wait_key(std::optional<double> deadline) {
    for (;;) {
        if (std::optional<Key> key = decoder_.next_key()) return key;
        if (input_ended_) {
            if (!deadline)
                throw FatalError("Input past end of file", "standard input ended while the program waited for a key");
            sleep_until(*deadline);
            return std::nullopt;
        }
        int timeout_ms = -1;
        if (deadline) {
            const double left = *deadline - monotonic_now();
            timeout_ms = left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000.0));
        }
        if (read_input(timeout_ms) || input_ended_) continue;
        if (deadline && monotonic_now() >= *deadline) return std::nullopt;
    }
}

}  // namespace corvamel
