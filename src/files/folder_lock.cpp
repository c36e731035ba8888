#include "files/folder_lock.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "core/fatal.hpp"
#include "files/file_errors.hpp"
#include "files/file_names.hpp"
#include "system/bounded_lock.hpp"

namespace corvamel {

FolderLock::FolderLock(std::filesystem::path folder) : folder_(std::move(folder)) {}

FolderLock::Held FolderLock::hold() {
    if (depth_ == 0) acquire();
    ++depth_;
    return Held(*this);
}

void FolderLock::acquire() {
    // Opened for each outermost hold: nothing stays open between changes.
    fd_ = UniqueFd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened for reading cannot be locked either;
    // its files are found by their exact names and worked on as before.
    if (!fd_) return;
    const int error = lock_within(fd_.get(), longest_wait_seconds);
    if (error == ETIMEDOUT) {
        fd_.reset();
        throw FatalError("File already open",
                         file_cause(folder_, "another copy of the program has held the lock on this folder's data "
                                             "files for " + std::to_string(static_cast<int>(longest_wait_seconds)) + " seconds"));
    }
    if (error != 0) {
        fd_.reset();
        return;
    }
    remove_stale_files();
}

void FolderLock::release() noexcept {
    if (--depth_ > 0) return;
    for (Owned& owned : owned_) {
        ::unlink(owned.path.c_str());
        owned.name.reset();
    }
    owned_.clear();
    if (fd_) unlock(fd_.get());
    fd_.reset();
}

void FolderLock::remove_at_release(const std::filesystem::path& path) {
    owned_.push_back(Owned{path, TemporaryFileName(path.string())});
}

void FolderLock::keep(const std::filesystem::path& path) {
    std::erase_if(owned_, [&](const Owned& owned) { return owned.path == path; });
}

void FolderLock::remove_stale_files() {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (!is_temporary_file_name(name)) continue;
        // Only what a run makes: a regular file. A link, a named pipe or a
        // folder under such a name is not ours and stays.
        struct stat st;
        if (::fstatat(fd_.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        ::unlinkat(fd_.get(), entry->d_name, 0);
    }
}

}  // namespace corvamel
