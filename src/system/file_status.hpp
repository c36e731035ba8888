// What a name or an open file is, as the system tells it (the stat calls),
// in the terms the program asks about: what kind of file, which file (two
// names of one file have one identity), its owner, permissions, names and
// size. No header outside system/ needs the system's own types for them.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace corvamel {

using FileOffset = std::int64_t;  // a position in a file, or its size
using FileMode = std::uint32_t;   // permission bits: 07777 at most
using UserId = std::uint32_t;

inline constexpr FileMode owner_write_permission = 0200;

enum class FileKind {
    regular,
    folder,
    symbolic_link,  // only from link_status_*: the others follow links
    other,          // a named pipe, a socket, a device
};

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

struct FileStatus {
    FileKind kind = FileKind::other;
    FileMode permissions = 0;
    UserId owner = 0;
    std::uint64_t names = 0;  // its hard links, this name included
    FileOffset size = 0;
    FileIdentity identity;
};

// Each gives nothing, with errno set, when the system gives no status.
// The file `fd` is open on.
std::optional<FileStatus> status_of(int fd);
// The file `path` names, through symbolic links.
std::optional<FileStatus> status_at(const std::filesystem::path& path);
// What `path` is itself: a symbolic link is not followed.
std::optional<FileStatus> link_status_at(const std::filesystem::path& path);
// The same for the entry `name` of the folder open on `folder`.
std::optional<FileStatus> link_status_in(int folder, const char* name);

}  // namespace corvamel
