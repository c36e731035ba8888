// Starting and waiting for the programs the program runs: commands, shells
// and print spoolers.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace corvamel {

// Starts `argv` with every signal at its default action and none blocked,
// whatever the program itself does with them; argv[0] is looked up on the
// PATH when it holds no slash. Returns 0 with `pid` set, or the error number
// when the child cannot be started (glibc reports a failed exec here too).
int spawn_child(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions, pid_t& pid);

// The child's wait status, waiting through interruptions; nothing when it
// cannot be waited for.
std::optional<int> wait_for_child(pid_t pid);

}  // namespace corvamel
