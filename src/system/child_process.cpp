#include "system/child_process.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace corvamel {

int spawn_child(const std::vector<std::string>& argv, const posix_spawn_file_actions_t* actions, pid_t& pid) {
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
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const char* program = pointers.front();
    const bool on_path = argv.front().find('/') == std::string::npos;
    const int error = on_path ? posix_spawnp(&pid, program, actions, &attributes, pointers.data(), environ)
                              : posix_spawn(&pid, program, actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

std::optional<int> wait_for_child(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return status;
}

}  // namespace corvamel
