/*
 * Starts child processes with posix_spawn, watches for their end and collects their exit status.
 * Descriptor changes are recorded first in a SpawnFileActions and take effect in the child when
 * spawn_child starts it. ChildEnd only observes the end and leaves the status in place, so
 * wait_for_child can still fetch it; that call gives up the pid and must come last.
 * run_child_collecting_output joins these steps: pipe, spawn, read until the output closes or the
 * child ends, then collect.
 */
#include "system/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system/descriptors.hpp"
#include "system/signal_dispositions.hpp"
#include "system/system_clock.hpp"

extern char** environ;

namespace corvamel {

SpawnFileActions::SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }

SpawnFileActions::~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }

// The mode passed on is 0, so the flags should name files that already exist, not create them.
// Actions run in the child in the order they were added.
void SpawnFileActions::open(int fd, const char* path, int flags) {
    posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0);
}

void SpawnFileActions::duplicate(int from, int fd) { posix_spawn_file_actions_adddup2(&actions_, from, fd); }

// Returns 0 or an error number, not -1 with errno; `pid` is meaningful only after 0. `argv` must
// hold at least the program's name, since its front is read unchecked.
int spawn_child(const std::vector<std::string>& argv, const SpawnFileActions* actions, pid_t& pid,
                SpawnOptions options) {
    // posix_spawn wants writable char pointers, so the arguments are copied. `texts` must not
    // change once the pointers are taken.
    std::vector<std::string> texts = argv;
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    // Ignored signals and the blocked mask both survive an exec, so without these two resets the
    // child would inherit whatever this process ignores or blocks.
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.new_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);

    // Declared outside the branch because the spawn call reads through pointers into both.
    std::string terminal_entry;
    std::vector<char*> environment;
    char** child_environment = environ;
    if (options.terminal_type) {
        terminal_entry = std::string("TERM=") + options.terminal_type;
        // The old entry is dropped so that TERM appears once. The comparison includes the equals
        // sign, so TERMINFO=... is kept.
        for (char** entry = environ; entry && *entry; ++entry)
            if (std::strncmp(*entry, "TERM=", 5) != 0) environment.push_back(*entry);
        environment.push_back(terminal_entry.data());
        environment.push_back(nullptr);
        child_environment = environment.data();
    }

    const char* program = pointers.front();
    // A name without a slash, such as "sort", is looked up on PATH; "./sort" is run as it stands.
    const bool on_path = argv.front().find('/') == std::string::npos;
    const posix_spawn_file_actions_t* file_actions = actions ? actions->get() : nullptr;
    const int error = on_path ? posix_spawnp(&pid, program, file_actions, &attributes, pointers.data(), child_environment)
                              : posix_spawn(&pid, program, file_actions, &attributes, pointers.data(), child_environment);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// The child's errors go to `errors_fd` when it is 0 or more. Otherwise they are discarded if they
// would land on a terminal, and inherited if standard error is already redirected.
int spawn_fed_child(const std::vector<std::string>& argv, int input_fd, int errors_fd, pid_t& pid) {
    SpawnFileActions actions;
    actions.duplicate(input_fd, STDIN_FILENO);
    actions.open(STDOUT_FILENO, "/dev/null", O_WRONLY);
    if (errors_fd >= 0)
        actions.duplicate(errors_fd, STDERR_FILENO);
    else if (::isatty(STDERR_FILENO))
        actions.open(STDERR_FILENO, "/dev/null", O_WRONLY);
    return spawn_child(argv, &actions, pid);
}

ChildExit wait_for_child(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal only restarts the wait; any other failure, such as ECHILD for a child already
        // collected, gives a default ChildExit.
        if (errno != EINTR) return ChildExit{};
    }
    if (WIFSIGNALED(status)) return ChildExit::killed(WTERMSIG(status));
    return ChildExit::exited(WEXITSTATUS(status));
}

namespace {

// How often a child without a pidfd is looked at.
constexpr int child_look_interval_ms = 20;

}  // namespace

// Where pidfd_open fails, the other methods fall back on looking with waitid at intervals.
ChildEnd::ChildEnd(pid_t pid) : pid_(pid), fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}

// Without a pidfd nothing wakes poll at the child's end, so the wait is capped: -1 and 100 both
// become 20, while 5 stays 5.
int ChildEnd::poll_timeout(int wanted) const {
    if (fd_) return wanted;
    return wanted < 0 ? child_look_interval_ms : std::min(wanted, child_look_interval_ms);
}

bool ChildEnd::ended() const {
    if (fd_) {
        pollfd end{fd_.get(), POLLIN, 0};
        return ::poll(&end, 1, 0) > 0;
    }
    siginfo_t info{};
    // WNOWAIT: the status stays for wait_for_child.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    // With WNOHANG, waitid also succeeds when the child is still running, and then si_pid stays 0.
    return info.si_pid == pid_;
}

// The child is looked at before the clock, so one that has already ended counts even if no time is
// left.
bool ChildEnd::wait_until(double deadline) const {
    for (;;) {
        if (ended()) return true;
        const int left = milliseconds_until(deadline);
        if (left == 0) return false;
        // Without a pidfd, poll gets no entries and simply sleeps for the capped time.
        pollfd end{fd_.get(), POLLIN, 0};
        ::poll(&end, fd_ ? 1 : 0, poll_timeout(left));
    }
}

// Group 0 would mean the caller's own group, and killpg(1) comes down to kill(-1), which signals
// every process it may reach.
bool signal_group(pid_t group, int signal) { return group > 1 && ::killpg(group, signal) == 0; }

bool child_stopped(pid_t pid) {
    siginfo_t info{};
    // Without WEXITED an end is left for wait_for_child; the stop is taken.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG) == 0 && info.si_pid == pid;
}

// The deadline is tested only between reads, so `fd` must be non-blocking or a silent writer could
// hold the loop past it.
void drain_output(int fd, double deadline, const std::function<void(std::string_view)>& take) {
    char buffer[4096];
    while (monotonic_now() < deadline) {
        const long got = read_some(fd, buffer, sizeof buffer);
        if (got <= 0) return;  // nothing more waiting (EAGAIN), the writers gone, or an error
        take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

namespace {

// Hands `take` what the child `pid` writes into `output_fd` (the read end of
// the pipe on its standard output) until the child itself has ended and what
// it wrote is read; then collects it.
ChildExit collect_child_output(pid_t pid, int output_fd, const std::function<void(std::string_view)>& take) {
    const ChildEnd end(pid);
    const bool nonblocking = set_nonblocking(output_fd);
    bool output_open = true;
    char buffer[4096];
    while (output_open) {
        // The second entry wakes poll when the child ends while something else still holds the
        // pipe open; without a pidfd it is left out and the capped timeout does that work.
        pollfd fds[2] = {{output_fd, POLLIN, 0}, {end.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, end.fd() >= 0 ? 2 : 1, end.poll_timeout(-1));
        if (ready < 0 && errno != EINTR) break;
        // Tests for any event, not just POLLIN: a pipe whose writers have gone may report only
        // POLLHUP, and the read must then see the end of file.
        if (fds[0].revents != 0) {
            const long got = read_some(output_fd, buffer, sizeof buffer);
            if (got > 0)
                take(std::string_view(buffer, static_cast<std::size_t>(got)));
            else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                output_open = false;  // every writer has closed it: all of it is read
        }
        if (output_open && end.ended()) {
            // What the child wrote is in the pipe by now; a background job
            // that goes on writing gets a little time, not for ever.
            if (nonblocking) drain_output(output_fd, monotonic_now() + output_drain_seconds, take);
            break;
        }
    }
    // The output may close while the child is still running, so this can block until it exits.
    return wait_for_child(pid);
}

}  // namespace

ChildExit run_child_collecting_output(const std::vector<std::string>& argv,
                                      const std::function<void(std::string_view)>& take) {
    // Lasts until the child is collected. The child is not affected, because spawn_child resets
    // its signal dispositions and mask.
    const InterruptsIgnored interrupts;
    auto [output_end, child_end] = make_pipe();
    if (!output_end) return ChildExit::not_started(errno);
    pid_t pid = -1;
    {
        SpawnFileActions actions;
        actions.open(STDIN_FILENO, "/dev/null", O_RDONLY);
        actions.duplicate(child_end.get(), STDOUT_FILENO);
        actions.duplicate(child_end.get(), STDERR_FILENO);
        if (const int error = spawn_child(argv, &actions, pid)) return ChildExit::not_started(error);
    }
    // While this process keeps its own copy of the write end, the pipe can never report end of
    // file.
    child_end.reset();
    return collect_child_output(pid, output_end.get(), take);
}

}  // namespace corvamel
