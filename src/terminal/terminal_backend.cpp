#include "terminal/terminal_backend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fatal.hpp"
#include "system/descriptors.hpp"
#include "system/system_clock.hpp"
#include "terminal/terminal_signals.hpp"

namespace corvamel {
namespace {

constexpr std::string_view enter_sequence = "\x1b[?1049h\x1b[?25l\x1b[?7l";
// The terminal went away (hang-up, read or write error).
constexpr int lost_exit_code = 128 + SIGHUP;

// The program's own way to the terminal when standard input is elsewhere;
// none when standard input is the terminal (or there is no terminal).
UniqueFd terminal_opened_for_input() {
    if (isatty(STDIN_FILENO)) return {};
    return UniqueFd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
}

bool wants_truecolor() {
    const char* value = std::getenv("COLORTERM");
    return value && (std::strcmp(value, "truecolor") == 0 || std::strcmp(value, "24bit") == 0);
}

int poll_timeout(std::optional<double> deadline, double now) {
    if (!deadline) return -1;
    const double left = *deadline - now;
    return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000.0));
}

}  // namespace

TerminalBackend::TerminalBackend() : TerminalBackend(terminal_opened_for_input(), STDOUT_FILENO) {}

TerminalBackend::TerminalBackend(UniqueFd opened_input, int output_fd)
    : opened_input_(std::move(opened_input)),
      input_fd_(opened_input_ ? opened_input_.get() : STDIN_FILENO),
      output_fd_(output_fd) {
    start();
}

TerminalBackend::TerminalBackend(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {
    start();
}

void TerminalBackend::start() {
    input_is_terminal_ = isatty(input_fd_) && tcgetattr(input_fd_, &saved_) == 0;
    options_.truecolor = wants_truecolor();
    terminal_signals::install(input_is_terminal_ ? input_fd_ : -1, output_fd_, saved_);
    enter();
}

TerminalBackend::~TerminalBackend() {
    leave();
    terminal_signals::uninstall();
}

// ---- taking and giving back the terminal ------------------------------------

void TerminalBackend::raw_mode() {
    if (!input_is_terminal_) return;
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW: TCSAFLUSH would throw away keys typed while the program starts.
    tcsetattr(input_fd_, TCSANOW, &raw);
}

void TerminalBackend::enter() {
    raw_mode();
    terminal_signals::set_active(true);
    entered_ = true;
    state_.forget();
    read_size();
    try {
        write_all(enter_sequence);
    } catch (const TerminalLost&) {
        // Noticed again at the first frame or read.
    }
}

void TerminalBackend::leave() {
    if (!entered_) return;
    entered_ = false;
    terminal_signals::restore_now();
    terminal_signals::set_active(false);
}

void TerminalBackend::read_size() {
    winsize size{};
    if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0 && ioctl(input_fd_, TIOCGWINSZ, &size) != 0) size = winsize{};
    if (size.ws_row == 0 || size.ws_col == 0) {
        // Nothing to go by: take the screen the program was made for.
        rows_ = screen_rows;
        columns_ = screen_columns;
    } else {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    }
    options_.rows = rows_ >= screen_rows ? screen_rows : text_rows;
}

bool TerminalBackend::fits() const { return columns_ >= screen_columns && rows_ >= text_rows; }

void TerminalBackend::handle_signals() {
    if (const int signal_number = terminal_signals::stop_signal()) throw TerminalLost{128 + signal_number};
    bool repaint = false;
    if (terminal_signals::take_continued()) {
        // Back from a stop: the shell had the terminal in the meantime.
        terminal_signals::drain_wake();
        enter();
        repaint = true;
    }
    if (terminal_signals::take_resized()) {
        read_size();
        state_.forget();
        repaint = true;
    }
    if (repaint && !finished_) draw(wanted_);
}

// ---- output -------------------------------------------------------------------

void TerminalBackend::write_all(std::string_view bytes) {
    if (lost_) throw TerminalLost{lost_exit_code};
    if (corvamel::write_all(output_fd_, bytes) != 0) {
        lost_ = true;
        throw TerminalLost{lost_exit_code};
    }
}

void TerminalBackend::draw(const Screen& screen) {
    if (!fits()) wait_for_room();
    const std::string bytes = frame(shown_, screen, state_, options_);
    shown_ = screen;
    wanted_drawn_ = true;
    last_frame_time_ = monotonic_now();
    if (!bytes.empty()) write_all(bytes);
}

void TerminalBackend::write_small_window_notice() {
    // No answer is typed on the notice: the cursor stays hidden there.
    std::string notice = "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
    // 24 rows are enough: the program then runs without the key line.
    const std::string text = "Please make the window at least 80 x 24 (now " + std::to_string(columns_) + " x " +
                             std::to_string(rows_) + ")";
    notice += text.substr(0, static_cast<std::size_t>(std::max(columns_, 1)));
    write_all(notice);
    state_.forget();
}

void TerminalBackend::wait_for_room() {
    while (!fits()) {
        write_small_window_notice();
        // Keys typed meanwhile are decoded and stay queued.
        for (;;) {
            if (const int signal_number = terminal_signals::stop_signal()) throw TerminalLost{128 + signal_number};
            if (terminal_signals::take_resized()) break;
            if (terminal_signals::take_continued()) {
                // Back from a stop: raw mode and the alternate screen again, then the notice.
                terminal_signals::drain_wake();
                enter();
                break;
            }
            read_input(std::nullopt);
            // There is no room for the report of a break: Ctrl+C ends the
            // program at once, as a break would (exit code 0).
            if (decoder_.take(Key::character(key_ctrl_c))) throw ProgramEnd{0};
            if (input_is_terminal_ && terminal_signals::can_suspend() && decoder_.take(Key::character(key_ctrl_z)))
                suspend();
        }
        read_size();
    }
}

void TerminalBackend::present(const Screen& screen, Moment moment) {
    wanted_ = screen;
    wanted_drawn_ = false;
    // An echo is drawn by the next wait, once the keys typed so far are
    // handled: a paste is drawn once, not once a key.
    if (moment == Moment::echo) return;
    handle_signals();
    // Only a run of working frames is thinned out: the first one after a
    // wait or an echo (the start of a job) is always shown.
    const bool thin = moment == Moment::working && last_frame_working_;
    if (thin && monotonic_now() - last_frame_time_ < working_frame_interval) return;
    draw(screen);
    last_frame_working_ = moment == Moment::working;
}

void TerminalBackend::bell() {
    // One bell a burst of keys, however many of them are refused.
    if (bell_rung_in_burst_) return;
    bell_rung_in_burst_ = true;
    bell_owed_ = true;
}

void TerminalBackend::catch_up() {
    if (!wanted_drawn_) {
        draw(wanted_);
        last_frame_working_ = false;
    }
    if (bell_owed_) {
        bell_owed_ = false;
        write_all("\a");
    }
}

bool TerminalBackend::suspend() { return input_is_terminal_ && terminal_signals::suspend(); }

void TerminalBackend::finish(const Screen& screen) {
    if (finished_) return;
    finished_ = true;
    if (!lost_ && terminal_signals::stop_signal() == 0) {
        try {
            if (fits()) draw(screen);
            if (bell_owed_) write_all("\a");
        } catch (const TerminalLost&) {
        }
    }
    leave();
}

// ---- input --------------------------------------------------------------------

void TerminalBackend::read_input(std::optional<double> deadline) {
    double now = monotonic_now();
    // A half-received sequence is settled by its own deadline.
    if (const std::optional<double> pending = decoder_.pending_deadline())
        deadline = deadline ? std::min(*deadline, *pending) : *pending;
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {terminal_signals::wake_fd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const int ready = input_ended_ ? ::poll(fds + 1, count - 1, poll_timeout(deadline, now))
                                   : ::poll(fds, count, poll_timeout(deadline, now));
    now = monotonic_now();
    if (ready < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        lost_ = true;
        throw TerminalLost{lost_exit_code};
    }
    if (count == 2 && (fds[1].revents & POLLIN)) terminal_signals::drain_wake();
    if (!input_ended_ && fds[0].revents != 0) {
        char buffer[4096];
        const long n = read_some(input_fd_, buffer, sizeof buffer);
        if (n > 0) {
            // Keys after a quiet moment start a new burst.
            if (now - last_input_time_ > key_burst_gap) bell_rung_in_burst_ = false;
            last_input_time_ = now;
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now);
        } else if (n < 0 && errno == EAGAIN) {
            // looked again by the caller
        } else if (!input_is_terminal_ && n == 0) {
            input_ended_ = true;
            decoder_.end_of_input();
        } else {
            // EIO or end of file on a terminal: it went away.
            lost_ = true;
            throw TerminalLost{lost_exit_code};
        }
    }
    decoder_.timeout(now);
}

std::optional<Key> TerminalBackend::wait_key(std::optional<double> deadline) {
    bool looked = false;  // even a deadline already past looks at what was typed
    for (;;) {
        handle_signals();
        if (std::optional<Key> key = decoder_.next_key()) {
            if (*key != Key::character(key_ctrl_z)) return key;
            const double stopped_at = monotonic_now();
            if (!suspend()) return key;  // no job control: refused like any key that cannot be typed
            // The time spent stopped does not count against a pause.
            if (deadline) *deadline += monotonic_now() - stopped_at;
            continue;  // handle_signals takes the terminal again and redraws
        }
        // Keys typed already are taken before anything is drawn: a burst
        // of them (a paste) is drawn once, and rings once.
        if (!input_ended_ && input_waiting()) {
            read_input(monotonic_now());
            continue;
        }
        catch_up();
        if (input_ended_ && !decoder_.pending()) {
            if (!deadline)
                throw FatalError("Input past end of file", "standard input ended while the program waited for a key");
            sleep_until(*deadline);
            return std::nullopt;
        }
        // Past the deadline a half-received sequence still gets its own few
        // milliseconds: it is a key pressed in time.
        if (looked && deadline && monotonic_now() >= *deadline && !decoder_.pending()) return std::nullopt;
        read_input(deadline);
        looked = true;
    }
}

bool TerminalBackend::input_waiting() const {
    pollfd input{input_fd_, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

void TerminalBackend::flush_input() {
    if (input_is_terminal_) tcflush(input_fd_, TCIFLUSH);
    decoder_.reset();
}

double TerminalBackend::monotonic_seconds() { return monotonic_now(); }

float TerminalBackend::time_of_day() { return local_time_of_day(); }

}  // namespace corvamel
