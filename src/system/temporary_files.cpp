#include "system/temporary_files.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

// A run has at most two or three at once (a work file and a replace); a name
// that finds no slot is still removed by its owner and, after a kill, by the
// next run that takes the folder's lock.
constexpr int slot_count = 16;
std::atomic<char*> slots[slot_count];
int registered = 0;  // changed outside handlers only

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
struct Taken {
    bool ours = false;
    struct sigaction saved {};
};
Taken taken[sizeof ending_signals / sizeof(int)];

void remove_and_die(int signal_number) {
    remove_temporary_files();
    die_by_default_action(signal_number);
}

// Only signals that would end the program unseen: a handler someone else set
// (the terminal's) stays, and one set to be ignored stays ignored.
void take_ending_signals() {
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        struct sigaction now {};
        if (sigaction(ending_signals[i], nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        set_signal_action(ending_signals[i], remove_and_die, 0, &taken[i].saved);
        taken[i].ours = true;
    }
}

void give_back_ending_signals() {
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        if (!taken[i].ours) continue;
        taken[i].ours = false;
        struct sigaction now {};
        // Put back only where ours is still the one set.
        if (sigaction(ending_signals[i], nullptr, &now) == 0 && now.sa_handler == remove_and_die)
            restore_signal_action(ending_signals[i], taken[i].saved);
    }
}

}  // namespace

TemporaryFileName::TemporaryFileName(const std::string& path) {
    char* copy = strdup(path.c_str());
    if (copy == nullptr) return;
    for (int i = 0; i < slot_count; ++i) {
        char* expected = nullptr;
        if (slots[i].compare_exchange_strong(expected, copy)) {
            slot_ = i;
            if (registered++ == 0) take_ending_signals();
            return;
        }
    }
    free(copy);
}

TemporaryFileName::TemporaryFileName(TemporaryFileName&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

TemporaryFileName& TemporaryFileName::operator=(TemporaryFileName&& other) noexcept {
    if (this != &other) {
        reset();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

void TemporaryFileName::reset() noexcept {
    if (slot_ < 0) return;
    // Out of the table before it is freed: a handler sees the name or nothing.
    free(slots[slot_].exchange(nullptr));
    slot_ = -1;
    if (--registered == 0) give_back_ending_signals();
}

void remove_temporary_files() noexcept {
    const int saved_errno = errno;
    for (auto& slot : slots)
        if (const char* path = slot.load()) unlink(path);
    errno = saved_errno;
}

}  // namespace corvamel
