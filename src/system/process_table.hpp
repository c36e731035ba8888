// What the system's process table (/proc) tells about other processes.
#pragma once

#include <sys/types.h>

#include <optional>

namespace corvamel {

struct ProcessStatus {
    char state = '?';  // 'R', 'S', ... 'Z' for one that has ended and waits to be collected
    pid_t parent = 0;
    pid_t group = 0;
};

// The status of process `pid`; nothing when there is no such process (or
// no /proc to ask).
std::optional<ProcessStatus> process_status(pid_t pid);

// Whether a process of process group `group` among `root` and the processes
// it started (and they started, down the tree; those that left it for
// another parent are not seen) is stopped by a signal.
bool stopped_in_group(pid_t root, pid_t group);

// Whether a process of process group `group` is still running. One that has
// ended does not count while it waits to be collected by its parent (which
// may never happen when it was left to an init that does not collect).
bool group_is_running(pid_t group);

}  // namespace corvamel
