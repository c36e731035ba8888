// Starting and waiting for the programs the program runs: commands, shells
// and print spoolers.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The child's wait status, waiting through interruptions; nothing when it
// cannot be waited for.
std::optional<int> wait_for_child(pid_t pid);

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

// Hands `take` what the child `pid` writes into `output_fd` (the read end of
// the pipe on its standard output) until the child itself has ended and what
// it wrote is read. A process it started that keeps the pipe open (a
// background job) is not waited for. Returns the child's wait status, or
// nothing when it cannot be waited for.
std::optional<int> collect_child_output(pid_t pid, int output_fd, const std::function<void(std::string_view)>& take);

}  // namespace corvamel
