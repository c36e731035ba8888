// The one lock of a folder's data files: every change to a data file is made
// while it is held, from the read the change depends on to its last rename
// or append, so that any number of copies of the program can work in one
// folder and none loses or mixes another's records. Reading needs no lock:
// every rewrite is a rename.
//
// It is an exclusive flock on the folder itself: nothing to create, so
// nothing that can be left behind, planted or refused in a folder where the
// program may write its data files but not make new ones. Holds nest: the
// lock is taken by the outermost hold and given back by it.
//
// A copy that holds it for longer than longest_wait_seconds (one stopped
// with Ctrl+Z in the middle of a SORT) makes the waiting one stop with "File
// already open", having changed nothing. A file system that keeps no such
// locks (flock refused) is worked on without one, as before.
//
// Whenever the lock is taken, the hidden temporary files that a killed copy
// left (those of an atomic replace of a data file, each a whole copy of
// passwords) are removed: the live copies make theirs only while they hold
// the lock, so any that are there then are stale. (A work file of the
// master file's rewrite left by a killed run goes when the next rewrite
// makes its own.)
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/unique_fd.hpp"
#include "system/temporary_files.hpp"

namespace corvamel {

class FolderLock {
public:
    static constexpr double longest_wait_seconds = 5.0;

    explicit FolderLock(std::filesystem::path folder);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // One hold: the lock is held while it lives.
    class [[nodiscard("the lock is given back when the hold is dropped")]] Held {
    public:
        Held() = default;
        ~Held() { reset(); }
        Held(Held&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        Held& operator=(Held&& other) noexcept {
            if (this != &other) {
                reset();
                lock_ = std::exchange(other.lock_, nullptr);
            }
            return *this;
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        void reset() noexcept {
            if (lock_ != nullptr) std::exchange(lock_, nullptr)->release();
        }

    private:
        friend class FolderLock;
        explicit Held(FolderLock& lock) : lock_(&lock) {}
        FolderLock* lock_ = nullptr;
    };

    // Waits for the lock (silently, at most longest_wait_seconds); then
    // "File already open".
    Held hold();
    bool held() const { return depth_ > 0; }

    // A file made under the lock that must not outlive the hold (a work
    // file): removed when the outermost hold ends, and by a signal that ends
    // the program, unless it was kept (renamed into place) before.
    void remove_at_release(const std::filesystem::path& path);
    void keep(const std::filesystem::path& path);

private:
    void acquire();
    void release() noexcept;
    void remove_stale_files();

    std::filesystem::path folder_;
    UniqueFd fd_;  // the folder, locked, while a hold lives
    int depth_ = 0;
    struct Owned {
        std::filesystem::path path;
        TemporaryFileName name;
    };
    std::vector<Owned> owned_;
};

}  // namespace corvamel
