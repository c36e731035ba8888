// The calls the program makes on files and folders by name: opening,
// creating, renaming, removing, syncing and listing them. Each is one
// system call, or a fixed short run of them (the reliability tests stop the
// program at chosen calls by name), put in the terms the program asks in:
// whether a symbolic link is followed, whether a name may be there already.
// Every descriptor is closed on exec. Reading and writing descriptors is
// system/descriptors.hpp; what a file is, system/file_status.hpp.
//
// A function that gives a descriptor gives an empty one with errno set when
// it fails; one that acts gives 0 or the error number.
#pragma once

#include <filesystem>
#include <functional>

#include "system/file_status.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {

// A symbolic link as the last part of a name: followed, or refused (ELOOP).
enum class Links { follow, refuse };

// An existing file, to read (open_to_read) or to read and write
// (open_to_update). Neither blocks on what the name is (a named pipe with no
// writer, a device) nor makes a terminal the program's controlling one.
UniqueFd open_to_read(const std::filesystem::path& path, Links links);
UniqueFd open_to_update(const std::filesystem::path& path, Links links);
// The entry `name` of the folder open on `folder`, to read; a link is refused.
UniqueFd open_to_read_in(int folder, const char* name);
// A new file, to read and write, mode 0600 less the umask. A name that is
// there already, whatever it is, is EEXIST: a link included, so nothing is
// made where it points.
UniqueFd create_fresh(const std::filesystem::path& path);
// A folder, to read its entries, lock it or sync them; anything else is ENOTDIR.
UniqueFd open_folder(const std::filesystem::path& path);

// A file opened to be read as data: links followed, and only a regular file
// is kept open, so that a named pipe or a device under its name is never
// read from (or waited on) and a folder is never taken for a file.
struct RegularFile {
    UniqueFd fd;        // open when the name is a regular file
    FileStatus status;  // what the name is, when it could be opened
    int error = 0;      // why it could not be opened, or its status not had
};
RegularFile open_regular_file(const std::filesystem::path& path);

int truncate_file(int fd, FileOffset size);
// Moves the offset of `fd` to `offset` from the start.
int seek_file(int fd, FileOffset offset);
int change_mode(int fd, FileMode mode);
// Writes the file's data out to the disk; a file system that cannot (EINVAL)
// counts as done.
int sync_file(int fd);
// Makes the renames and creations in `folder` durable. Errors are ignored:
// some file systems cannot sync a folder, and nothing is lost by it.
void sync_folder(const std::filesystem::path& folder);

// Gives `from` the name `to` in one step, replacing what `to` names.
int rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
int remove_file(const std::filesystem::path& path);
// Removes the entry `name` of the folder open on `folder`.
int remove_in(int folder, const char* name);

// Hands `take` the name of each entry of `folder` ("." and ".." too), in the
// folder's own order; false when the folder cannot be opened.
bool list_folder(const std::filesystem::path& folder, const std::function<void(const char* name)>& take);

}  // namespace corvamel
