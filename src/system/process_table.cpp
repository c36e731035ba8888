/*
 * Reads what /proc says about other processes and answers questions about process groups.
 * process_status parses one process's stat text, and both group queries rest on it:
 * stopped_in_group follows the children lists down from a root, while group_is_running goes
 * through the numeric entries of /proc. A process that vanishes between two reads yields no status
 * and is passed over.
 */
#include "system/process_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "system/descriptors.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {

std::optional<ProcessStatus> process_status(pid_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const UniqueFd stat(::open(path, O_RDONLY | O_CLOEXEC));
    if (!stat) return std::nullopt;
    char text[512];
    const long got = read_some(stat.get(), text, sizeof text - 1);
    if (got <= 0) return std::nullopt;
    text[got] = '\0';
    // "pid (command) state ppid pgrp ...": the command may hold blanks and parentheses.
    const char* end_of_command = std::strrchr(text, ')');
    ProcessStatus status;
    int parent = 0;
    int group = 0;
    // Parsing starts after the last ')': "7 (a) b) S 1 7" leaves " S 1 7", so state 'S', parent 1,
    // group 7. Fewer than three fields means no status.
    if (!end_of_command || std::sscanf(end_of_command + 1, " %c %d %d", &status.state, &parent, &group) != 3)
        return std::nullopt;
    status.parent = parent;
    status.group = group;
    return status;
}

namespace {

// The processes `pid` started that still have it as their parent.
void append_children(pid_t pid, std::vector<pid_t>& into) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid), static_cast<int>(pid));
    const UniqueFd children(::open(path, O_RDONLY | O_CLOEXEC));
    if (!children) return;
    char text[1024];
    const long got = read_some(children.get(), text, sizeof text - 1);
    if (got <= 0) return;
    text[got] = '\0';
    char* cursor = text;
    for (;;) {
        char* end = nullptr;
        const long child = std::strtol(cursor, &end, 10);
        // strtol leaves end at cursor when no number is left, which ends the list.
        if (end == cursor) break;
        into.push_back(static_cast<pid_t>(child));
        cursor = end;
    }
}

}  // namespace

bool stopped_in_group(pid_t root, pid_t group) {
    // A command's tree is a few processes; a bound keeps a fork bomb from
    // making this slow.
    constexpr std::size_t most_looked_at = 256;
    std::vector<pid_t> processes{root};
    // The vector doubles as the queue: children are appended behind the index, so the tree is
    // walked level by level. Indexing stays valid when push_back reallocates, where iterators
    // would not.
    for (std::size_t i = 0; i < processes.size() && i < most_looked_at; ++i) {
        const std::optional<ProcessStatus> status = process_status(processes[i]);
        if (!status) continue;
        if (status->group == group && status->state == 'T') return true;
        append_children(processes[i], processes);
    }
    return false;
}

bool group_is_running(pid_t group) {
    // Group 0 would mean the caller's own group to killpg. Signal 0 delivers nothing and only
    // tests; ended but uncollected processes still pass that test, hence the scan below.
    if (group <= 1 || ::killpg(group, 0) != 0) return false;
    DIR* processes = ::opendir("/proc");
    if (!processes) return true;  // nothing better to go by than the signal
    bool running = false;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Skips names that are not wholly a number, such as "self".
        if (end == entry->d_name || *end != '\0') continue;
        const std::optional<ProcessStatus> status = process_status(static_cast<pid_t>(pid));
        if (status && status->group == group && status->state != 'Z') {
            running = true;
            break;
        }
    }
    ::closedir(processes);
    return running;
}

}  // namespace corvamel
