// Starting and waiting for the programs the program runs: commands, shells
// and print spoolers.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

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

// Starts `argv` with every signal at its default action and none blocked,
// whatever the program itself does with them; argv[0] is looked up on the
// PATH when it holds no slash. Returns 0 with `pid` set, or the error number
// when the child cannot be started (glibc reports a failed exec here too).
// Without `actions` the child has the program's descriptors (those not
// closed on exec).
int spawn_child(const std::vector<std::string>& argv, const SpawnFileActions* actions, pid_t& pid);

// The child's wait status, waiting through interruptions; nothing when it
// cannot be waited for.
std::optional<int> wait_for_child(pid_t pid);

}  // namespace corvamel
