#include "system/temporary_files.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "system/ending_signals.hpp"

namespace corvamel {
namespace {

// A run has at most two or three at once (a work file and a replace); a name
// that finds no slot is still removed by its owner and, after a kill, by the
// next run that takes the folder's lock.
constexpr int slot_count = 16;
std::atomic<char*> slots[slot_count];
int registered = 0;  // changed outside handlers only

// While a name is registered: the ending signals that would end the program
// unseen are caught (another owner's, the terminal's, are caught already).
std::optional<EndingSignalsCaught> caught;

void take_ending_signals() {
    set_ending_clean_up(EndingCleanUp::temporary_files, remove_temporary_files);
    caught.emplace(false);
}

void give_back_ending_signals() {
    caught.reset();
    set_ending_clean_up(EndingCleanUp::temporary_files, nullptr);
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
