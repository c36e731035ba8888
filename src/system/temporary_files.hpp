// The names of the files the program makes for a moment and that hold a copy
// of passwords (the hidden files of an atomic replace, the work files of the
// master file's rewrite): each is registered before it is made and for as
// long as it exists, so that a signal that ends the program can remove it
// first (the registry is walked without locks or allocation, as a signal
// handler may; a name registered but not made yet is removed to no effect).
//
// While a name is registered, SIGTERM, SIGHUP, SIGINT and SIGQUIT that are at
// their default action are caught (system/ending_signals.hpp), and the
// removal of every registered file is the first clean-up an ending signal
// runs before the program dies of it, whoever caught the signal.
#pragma once

#include <string>

namespace corvamel {

// One registration; ends with the object. Removing the file is the owner's
// business: it is removed before (or renamed away), then the name is let go.
class TemporaryFileName {
public:
    TemporaryFileName() = default;
    explicit TemporaryFileName(const std::string& path);
    ~TemporaryFileName() { reset(); }
    TemporaryFileName(TemporaryFileName&& other) noexcept;
    TemporaryFileName& operator=(TemporaryFileName&& other) noexcept;
    TemporaryFileName(const TemporaryFileName&) = delete;
    TemporaryFileName& operator=(const TemporaryFileName&) = delete;

    // Lets the name go without removing the file.
    void reset() noexcept;

private:
    int slot_ = -1;
};

// Removes every registered file. Safe in a signal handler.
void remove_temporary_files() noexcept;

}  // namespace corvamel
