#include "system/child_process.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace corvamel {

SpawnFileActions::SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }

SpawnFileActions::~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }

void SpawnFileActions::open(int fd, const char* path, int flags) {
    posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0);
}

void SpawnFileActions::duplicate(int from, int fd) { posix_spawn_file_actions_adddup2(&actions_, from, fd); }

int spawn_child(const std::vector<std::string>& argv, const SpawnFileActions* actions, pid_t& pid) {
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
    const posix_spawn_file_actions_t* file_actions = actions ? actions->get() : nullptr;
    const int error = on_path ? posix_spawnp(&pid, program, file_actions, &attributes, pointers.data(), environ)
                              : posix_spawn(&pid, program, file_actions, &attributes, pointers.data(), environ);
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
