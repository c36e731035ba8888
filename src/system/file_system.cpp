/*
 * Turns operations on files and folders into single system calls with fixed flags, and their
 * outcomes into owned descriptors or error numbers. open_regular_file goes further: it opens
 * first, then checks through the descriptor what it got. Nothing is remembered between calls.
 */
#include "system/file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace corvamel {
namespace {

int link_flag(Links links) { return links == Links::refuse ? O_NOFOLLOW : 0; }

// Must take the system call's result directly, since another call in between could change errno.
int error_of(int result) { return result == 0 ? 0 : errno; }

}  // namespace

UniqueFd open_to_read(const std::filesystem::path& path, Links links) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | link_flag(links)));
}

UniqueFd open_to_update(const std::filesystem::path& path, Links links) {
    return UniqueFd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | link_flag(links)));
}

UniqueFd open_to_read_in(int folder, const char* name) {
    return UniqueFd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

UniqueFd create_fresh(const std::filesystem::path& path) {
    // O_EXCL with O_CREAT makes the check for an existing name and the creation one step, so two
    // processes cannot both create it.
    return UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

UniqueFd open_folder(const std::filesystem::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

RegularFile open_regular_file(const std::filesystem::path& path) {
    RegularFile file;
    file.fd = open_to_read(path, Links::follow);
    if (!file.fd) {
        file.error = errno;
        return file;
    }
    // Asked of the descriptor, not the path: the name may be given to another file after the open.
    const std::optional<FileStatus> status = status_of(file.fd.get());
    if (!status) {
        // Saved before the reset, because closing may change errno.
        file.error = errno;
        file.fd.reset();
        return file;
    }
    file.status = *status;
    // Here `error` stays 0 and `status` is filled, so an empty `fd` with no error means the name
    // is something other than a regular file.
    if (status->kind != FileKind::regular) file.fd.reset();
    return file;
}

int truncate_file(int fd, FileOffset size) { return error_of(::ftruncate(fd, size)); }

// lseek returns the new offset, so a success may be above 0 and error_of would not fit.
int seek_file(int fd, FileOffset offset) { return ::lseek(fd, offset, SEEK_SET) < 0 ? errno : 0; }

int change_mode(int fd, FileMode mode) { return error_of(::fchmod(fd, mode)); }

int sync_file(int fd) {
    if (::fsync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

void sync_folder(const std::filesystem::path& folder) {
    const UniqueFd fd = open_folder(folder);
    if (fd) ::fsync(fd.get());
}

int rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    return error_of(std::rename(from.c_str(), to.c_str()));
}

int remove_file(const std::filesystem::path& path) { return error_of(::unlink(path.c_str())); }

// With flags 0 a folder is not removed; that would need AT_REMOVEDIR.
int remove_in(int folder, const char* name) { return error_of(::unlinkat(folder, name, 0)); }

bool list_folder(const std::filesystem::path& folder, const std::function<void(const char* name)>& take) {
    // The folder is closed even if `take` throws. The name handed to `take` belongs to the
    // directory stream and may be overwritten by the next readdir, so it must be copied to be
    // kept.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) take(entry->d_name);
    return true;
}

}  // namespace corvamel
