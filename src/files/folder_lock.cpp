#include "files/folder_lock.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "core/fatal.hpp"
#include "files/file_errors.hpp"
#include "files/file_names.hpp"
#include "files/write_targets.hpp"
#include "system/bounded_lock.hpp"
#include "system/system_clock.hpp"

namespace corvamel {
namespace {

[[noreturn]] void refuse(const std::filesystem::path& folder, const std::string& what, int error) {
    throw FatalError("Path/File access error",
                     folder_cause(folder, what + ": " + std::strerror(error) +
                                              "; without its lock another copy of the program could change the "
                                              "same files at the same time, so nothing was changed"));
}

}  // namespace

FolderLock::FolderLock(std::filesystem::path folder) : folder_(std::move(folder)) {}

FolderLock::Held FolderLock::hold(const std::filesystem::path& also) {
    if (depth_ == 0) {
        std::vector<std::filesystem::path> folders{folder_};
        if (std::optional<std::filesystem::path> master = master_folder()) folders.push_back(std::move(*master));
        if (!also.empty()) folders.push_back(also);
        lock_folders(folders);
    } else if (!also.empty()) {
        lock_folders({also});
    }
    ++depth_;
    return Held(*this);
}

std::optional<std::filesystem::path> FolderLock::master_folder() const {
    const std::optional<std::string> entry = find_entry(folder_, data_file::master);
    if (!entry) return std::nullopt;
    const std::filesystem::path master = folder_ / *entry;
    const std::filesystem::path behind = master_file_behind_link(master);
    if (behind == master) return std::nullopt;
    return behind.parent_path();
}

void FolderLock::lock_folders(const std::vector<std::filesystem::path>& folders) {
    struct Opened {
        std::filesystem::path path;
        Locked locked;
    };
    std::vector<Opened> opened;
    for (const std::filesystem::path& folder : folders) {
        // A folder that cannot be read cannot be locked either; its files are
        // then never changed.
        UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!fd || ::fstat(fd.get(), &st) != 0) refuse(folder, "cannot be opened for reading", errno);
        const auto same = [&](const Locked& l) { return l.device == st.st_dev && l.inode == st.st_ino; };
        if (std::any_of(locked_.begin(), locked_.end(), same) ||
            std::any_of(opened.begin(), opened.end(), [&](const Opened& o) { return same(o.locked); }))
            continue;  // one folder by two paths: one lock
        opened.push_back(Opened{folder, Locked{std::move(fd), st.st_dev, st.st_ino}});
    }
    std::sort(opened.begin(), opened.end(), [](const Opened& a, const Opened& b) {
        return std::pair(a.locked.device, a.locked.inode) < std::pair(b.locked.device, b.locked.inode);
    });

    const std::size_t first = locked_.size();
    const double deadline = monotonic_now() + longest_wait_seconds;
    for (Opened& folder : opened) {
        const int error = lock_within(folder.locked.fd.get(), std::max(deadline - monotonic_now(), 0.001));
        if (error != 0) {
            // Those this call took go back; a hold outside it keeps its own.
            for (std::size_t i = first; i < locked_.size(); ++i) unlock(locked_[i].fd.get());
            locked_.resize(first);
            if (error == ETIMEDOUT)
                throw FatalError("File already open",
                                 folder_cause(folder.path, "another copy of the program has held the lock on its data "
                                                           "files for " +
                                                               std::to_string(static_cast<int>(longest_wait_seconds)) +
                                                               " seconds"));
            refuse(folder.path, "cannot be locked", error);
        }
        locked_.push_back(std::move(folder.locked));
        remove_stale_files(locked_.back().fd.get());
    }
}

void FolderLock::release() noexcept {
    if (--depth_ > 0) return;
    for (Owned& owned : owned_) {
        ::unlink(owned.path.c_str());
        owned.name.reset();
    }
    owned_.clear();
    for (auto it = locked_.rbegin(); it != locked_.rend(); ++it) unlock(it->fd.get());
    locked_.clear();
}

void FolderLock::remove_at_release(const std::filesystem::path& path) {
    owned_.push_back(Owned{path, TemporaryFileName(path.string())});
}

void FolderLock::keep(const std::filesystem::path& path) {
    std::erase_if(owned_, [&](const Owned& owned) { return owned.path == path; });
}

void FolderLock::remove_stale_files(int folder) {
    // Read through a descriptor of its own: the locked one keeps its offset.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), ::closedir);
    if (!dir) {
        ::close(listing);
        return;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!is_temporary_file_name(entry->d_name)) continue;
        // Only what a run of the user's makes: a regular file of the user's
        // own. A link, a named pipe or a folder under such a name is not ours
        // and stays; it is never opened.
        struct stat st;
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user)
            continue;
        const UniqueFd file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        if (!file || ::fstat(file.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
            continue;
        // Its maker, alive, holds a lock on it (on this machine or, on a
        // network file system, on another): then it stays.
        if (nobody_holds(file.get())) ::unlinkat(folder, entry->d_name, 0);
    }
}

}  // namespace corvamel
