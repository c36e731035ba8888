/*
 * Asks the kernel for a file's status by descriptor, path or folder entry and translates the
 * answer into FileStatus. The public functions differ only in the stat call they make; each passes
 * its result and buffer to one helper, which turns failure into an empty optional.
 */
#include "system/file_status.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <type_traits>

namespace corvamel {
namespace {

// The helper below assigns these fields without casts, so a type that was wider here would lose
// bits silently.
static_assert(sizeof(off_t) == sizeof(FileOffset) && std::is_signed_v<off_t>);
static_assert(sizeof(mode_t) <= sizeof(FileMode) && sizeof(uid_t) == sizeof(UserId));
static_assert(sizeof(dev_t) <= sizeof(std::uint64_t) && sizeof(ino_t) <= sizeof(std::uint64_t));

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::regular;
    if (S_ISDIR(mode)) return FileKind::folder;
    if (S_ISLNK(mode)) return FileKind::symbolic_link;
    return FileKind::other;
}

// `st` comes by reference, so it is read only after the call in the first argument has filled it.
// On failure it is still uninitialised, hence the check before any field.
std::optional<FileStatus> from(int result, const struct stat& st) {
    if (result != 0) return std::nullopt;
    FileStatus status;
    status.kind = kind_of(st.st_mode);
    // Drops the file type bits: 0100644 becomes 0644.
    status.permissions = st.st_mode & 07777;
    status.owner = st.st_uid;
    status.names = st.st_nlink;
    status.size = st.st_size;
    status.identity = {st.st_dev, st.st_ino};
    return status;
}

}  // namespace

std::optional<FileStatus> status_of(int fd) {
    struct stat st;
    return from(::fstat(fd, &st), st);
}

std::optional<FileStatus> status_at(const std::filesystem::path& path) {
    struct stat st;
    return from(::stat(path.c_str(), &st), st);
}

std::optional<FileStatus> link_status_at(const std::filesystem::path& path) {
    struct stat st;
    return from(::lstat(path.c_str(), &st), st);
}

std::optional<FileStatus> link_status_in(int folder, const char* name) {
    struct stat st;
    return from(::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW), st);
}

}  // namespace corvamel
