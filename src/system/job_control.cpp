#include "system/job_control.hpp"

#include <unistd.h>

#include "system/process_table.hpp"

namespace corvamel {

bool job_control_available() {
    const pid_t session = ::getsid(0);
    const pid_t group = ::getpgrp();
    if (session == ::getpid()) return false;
    // Up through the ancestors in our own group (such as a shell that ran us
    // without job control) to the first one outside it.
    pid_t ancestor = ::getppid();
    for (int depth = 0; depth < 64 && ancestor > 1; ++depth) {
        if (::getsid(ancestor) != session) return false;
        if (::getpgid(ancestor) != group) return true;
        const std::optional<ProcessStatus> status = process_status(ancestor);
        if (!status) return false;
        ancestor = status->parent;
    }
    return false;
}

}  // namespace corvamel
