#include "files/folder_lock.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "core/fatal.hpp"
#include "files/file_errors.hpp"
#include "files/file_names.hpp"
#include "files/write_targets.hpp"
#include "system/bounded_lock.hpp"
#include "system/file_system.hpp"
#include "system/program_identity.hpp"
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
        const std::optional<std::filesystem::path> master = master_folder();
        const std::filesystem::path* folders[] = {&folder_, nullptr, nullptr};
        std::size_t count = 1;
        if (master) folders[count++] = &*master;
        if (!also.empty()) folders[count++] = &also;
        lock_folders({folders, count});
    } else if (!also.empty()) {
        const std::filesystem::path* folders[] = {&also};
        lock_folders(folders);
    }
    ++depth_;
    return Held(*this);
}

std::optional<std::filesystem::path> FolderLock::master_folder() const {
    // The common case in one call: the master file under its own name, no link.
    std::filesystem::path master = folder_ / data_file::master;
    std::optional<FileStatus> status = link_status_at(master);
    if (status) {
        if (status->kind != FileKind::symbolic_link) return std::nullopt;
    } else {
        const std::optional<std::string> entry = find_entry(folder_, data_file::master);
        if (!entry) return std::nullopt;
        master = folder_ / *entry;
        status = link_status_at(master);
    }
    const std::filesystem::path behind = master_file_behind_link(master, status);
    if (behind == master) return std::nullopt;
    return behind.parent_path();
}

void FolderLock::lock_folders(std::span<const std::filesystem::path* const> folders) {
    struct Opened {
        const std::filesystem::path* path = nullptr;
        Locked locked;
    };
    std::array<Opened, 3> opened;
    std::size_t count = 0;
    // A lone folder was locked without its numbers: they are wanted now.
    for (Locked& held : locked_) {
        if (held.identity != FileIdentity{}) continue;
        if (const std::optional<FileStatus> status = status_of(held.fd.get())) held.identity = status->identity;
    }
    for (const std::filesystem::path* folder : folders) {
        // A folder that cannot be read cannot be locked either; its files are
        // then never changed.
        UniqueFd fd = open_folder(*folder);
        if (!fd) refuse(*folder, "cannot be opened for reading", errno);
        // A lone folder needs no order and cannot be held twice.
        if (folders.size() == 1 && locked_.empty()) {
            opened[count++] = Opened{folder, Locked{std::move(fd), {}}};
            break;
        }
        const std::optional<FileStatus> status = status_of(fd.get());
        if (!status) refuse(*folder, "cannot be opened for reading", errno);
        const auto same = [&](const Locked& l) { return l.identity == status->identity; };
        bool twice = std::any_of(locked_.begin(), locked_.end(), same);
        for (std::size_t i = 0; i < count; ++i) twice = twice || same(opened[i].locked);
        if (twice) continue;  // one folder by two paths: one lock
        opened[count++] = Opened{folder, Locked{std::move(fd), status->identity}};
    }
    // In the order of their numbers (at most three of them: an insertion).
    const auto before = [](const Opened& a, const Opened& b) { return a.locked.identity < b.locked.identity; };
    for (std::size_t i = 1; i < count; ++i)
        for (std::size_t k = i; k > 0 && before(opened[k], opened[k - 1]); --k) std::swap(opened[k], opened[k - 1]);

    const std::size_t first = locked_.size();
    const double deadline = monotonic_now() + longest_wait_seconds;
    for (std::size_t i = 0; i < count; ++i) {
        Opened& folder = opened[i];
        const int error = lock_within(folder.locked.fd.get(), std::max(deadline - monotonic_now(), 0.001));
        if (error != 0) {
            // Those this call took go back; a hold outside it keeps its own.
            for (std::size_t k = first; k < locked_.size(); ++k) unlock(locked_[k].fd.get());
            locked_.resize(first);
            if (error == ETIMEDOUT)
                throw FatalError("File already open",
                                 folder_cause(*folder.path, "another copy of the program has held the lock on its "
                                                            "data files for " +
                                                                std::to_string(static_cast<int>(longest_wait_seconds)) +
                                                                " seconds"));
            refuse(*folder.path, "cannot be locked", error);
        }
        locked_.push_back(std::move(folder.locked));
        remove_stale_files(*folder.path, locked_.back().fd.get());
    }
}

void FolderLock::release() noexcept {
    if (--depth_ > 0) return;
    for (Owned& owned : owned_) {
        remove_file(owned.path);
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

void FolderLock::remove_stale_files(const std::filesystem::path& path, int folder) {
    const UserId user = program_user();
    list_folder(path, [&](const char* name) {
        if (!is_temporary_file_name(name)) return;
        // Only what a run of the user's makes: a regular file of the user's
        // own. A link, a named pipe or a folder under such a name is not ours
        // and stays; it is never opened.
        const std::optional<FileStatus> status = link_status_in(folder, name);
        if (!status || status->kind != FileKind::regular || status->owner != user) return;
        const UniqueFd file = open_to_read_in(folder, name);
        if (!file) return;
        const std::optional<FileStatus> opened = status_of(file.get());
        if (!opened || opened->identity != status->identity) return;
        // Its maker, alive, holds a lock on it (on this machine or, on a
        // network file system, on another): then it stays.
        if (nobody_holds(file.get())) remove_in(folder, name);
    });
}

}  // namespace corvamel
