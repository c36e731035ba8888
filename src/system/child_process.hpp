// Starting and waiting for the programs the program runs: commands, shells
// and print spoolers.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_exit.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {

// What a child's descriptors become before it runs (posix_spawn file
// actions), given back when the object ends.
class SpawnFileActions {
public:
    SpawnFileActions();
    ~SpawnFileActions();
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    // The child's `fd` opened on `path` with `flags`.
    void open(int fd, const char* path, int flags);
    // The child's `fd` a copy of the program's `from`.
    void duplicate(int from, int fd);

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// How a child starts, besides its arguments and descriptors.
struct SpawnOptions {
    // The child leads a session of its own, and so a process group of its
    // own whose number is its process id. A terminal it then opens (a file
    // action without O_NOCTTY) becomes its controlling terminal, with the
    // child's group in its foreground.
    bool new_session = false;
    // The child's TERM, when given (the rest of the environment is the
    // program's): the kind of terminal it runs on.
    const char* terminal_type = nullptr;
};

// Starts `argv` with every signal at its default action and none blocked,
// whatever the program itself does with them; argv[0] is looked up on the
// PATH when it holds no slash. Returns 0 with `pid` set, or the error number
// when the child cannot be started (glibc reports a failed exec here too).
// Without `actions` the child has the program's descriptors (those not
// closed on exec).
int spawn_child(const std::vector<std::string>& argv, const SpawnFileActions* actions, pid_t& pid,
                SpawnOptions options = {});

// Starts a child that reads what the program writes: its standard input
// `input_fd` (the read end of a pipe whose write end the program keeps),
// its standard output /dev/null and its standard error `errors_fd`. With
// `errors_fd` -1 its standard error is the program's, unless that is a
// terminal: what the child says must not land in the middle of the screen,
// and it goes to /dev/null. Returns 0 with `pid` set, or the error number.
int spawn_fed_child(const std::vector<std::string>& argv, int input_fd, int errors_fd, pid_t& pid);

// How the child ended, waiting through interruptions; lost when it cannot
// be waited for.
ChildExit wait_for_child(pid_t pid);

// Tells when a child has ended without collecting it (wait_for_child still
// gets its status): a descriptor that becomes readable at its end where the
// kernel gives one (pidfd), else a look every few milliseconds.
class ChildEnd {
public:
    explicit ChildEnd(pid_t pid);

    // Readable once the child has ended; -1 without one.
    int fd() const { return fd_.get(); }
    // The timeout for a poll that watches fd() and wants `wanted`
    // milliseconds (-1: for ever): shortened to the interval of the looks
    // when there is no descriptor.
    int poll_timeout(int wanted) const;
    bool ended() const;
    // Waits until the child has ended or `deadline` (monotonic seconds) has passed.
    bool wait_until(double deadline) const;

private:
    pid_t pid_;
    UniqueFd fd_;
};

// Whether the child `pid` has stopped (by a signal) since last asked.
bool child_stopped(pid_t pid);

// Sends `signal` to the process group `group`; false when none of it is left.
bool signal_group(pid_t group, int signal);

// How long output is still read once a child has ended: what it wrote
// itself is there at once; a process it left behind may go on writing.
inline constexpr double output_drain_seconds = 0.1;

// Hands `take` what is waiting to be read from `fd` (which must be in
// non-blocking mode) until nothing is left, the writer is gone, or
// `deadline` (monotonic seconds) has passed: the output a child wrote before
// it ended, without waiting for a process it left behind that goes on
// writing.
void drain_output(int fd, double deadline, const std::function<void(std::string_view)>& take);

// Runs `argv` with its standard input on /dev/null and its standard output
// and error into a pipe, and hands `take` what it writes there until the
// child itself has ended and what it wrote is read. A process it started
// that keeps the pipe open (a background job) is not waited for. Ctrl+C
// and Ctrl+\ on a terminal the program shares with the child are the
// child's business meanwhile: the program ignores SIGINT and SIGQUIT, as
// system(3) does. A child that cannot be started (no pipe, no program) is
// not_started with the error number.
ChildExit run_child_collecting_output(const std::vector<std::string>& argv,
                                      const std::function<void(std::string_view)>& take);

}  // namespace corvamel
