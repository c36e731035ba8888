// The one lock of a folder's data files: every change to a data file is made
// while it is held, from the read the change depends on to its last rename
// or append, so that any number of copies of the program can work in one
// folder and none loses or mixes another's records. Reading needs no lock:
// every rewrite is a rename.
//
// It is an exclusive flock on the folder itself: nothing to create, so
// nothing that can be left behind, planted or refused in a folder where the
// program may write its data files but not make new ones, and every copy
// reaches the same lock by whatever path it names the folder. A change is
// made under the lock of every folder it writes in: this one, the folder the
// master file really is in when it is a link that is written through (two
// folders whose master files link to one file share that folder's lock), and
// the folder of a file a copy writes elsewhere. The locks are taken in one
// order, that of the folders' device and inode numbers, so that two copies
// never each hold one and wait for the other. Holds nest: the locks are
// taken by the outermost hold and given back by it.
//
// The lock is never done without. A copy that holds it for longer than
// longest_wait_seconds (one stopped with Ctrl+Z in the middle of a SORT)
// makes the waiting one stop with "File already open", having changed
// nothing; a passing failure (EINTR, ENOLCK) is tried again within that
// wait. A folder that cannot be opened for reading (mode 0311: no lock can be
// had on it) or locked at all (a file system that keeps no such locks) stops
// the change with "Path/File access error" before anything is changed, the
// cause on standard error.
//
// On NFS and SMB the Linux client keeps a folder's flock on the machine that
// takes it (it passes locks to the server for files only): copies on one
// machine exclude each other as anywhere, copies on two machines do not.
//
// Whenever a folder's lock is taken, the hidden temporary files that a
// killed copy left there (those of a whole-file write, each a whole copy of
// passwords) are removed: only names of this program's own shape
// (files/file_names.hpp), regular files of the user's own, and only when no
// one holds the lock their maker keeps on each while it lives. (A work file
// of the master file's rewrite left by a killed run goes when the next
// rewrite makes its own.)
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "system/file_status.hpp"
#include "system/temporary_files.hpp"
#include "system/unique_fd.hpp"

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

    // Waits for the locks (silently, at most longest_wait_seconds in all);
    // then "File already open". `also`: a folder outside this one that the
    // change writes in. A nested hold that names a folder not yet held takes
    // its lock behind the others.
    Held hold(const std::filesystem::path& also = {});
    bool held() const { return depth_ > 0; }

    // A file made under the lock that must not outlive the hold (a work
    // file): removed when the outermost hold ends, and by a signal that ends
    // the program, unless it was kept (renamed into place) before. Called
    // before the file is made, so that no signal comes in between.
    void remove_at_release(const std::filesystem::path& path);
    void keep(const std::filesystem::path& path);

private:
    struct Locked {
        UniqueFd fd;  // the folder, locked
        FileIdentity identity;  // all 0 when it is the only folder locked
    };

    std::optional<std::filesystem::path> master_folder() const;
    void lock_folders(std::span<const std::filesystem::path* const> folders);
    void release() noexcept;
    // `folder` is open on `path`, and locked.
    void remove_stale_files(const std::filesystem::path& path, int folder);

    std::filesystem::path folder_;
    std::vector<Locked> locked_;  // while a hold lives; nothing stays open between changes
    int depth_ = 0;
    struct Owned {
        std::filesystem::path path;
        TemporaryFileName name;
    };
    std::vector<Owned> owned_;
};

}  // namespace corvamel
