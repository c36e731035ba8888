// How system errors of the file layer become the messages of the fatal stop,
// and the small checks the program makes itself rather than leave to the
// system (so that they hold for every user, root included).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "system/file_status.hpp"

namespace corvamel {

// The message for an errno of a file operation: "Disk full" for a full disk
// or quota and a file past its size limit, "File not found",
// "Path/File access error", else "Device I/O error".
std::string file_error_message(int error_number);

// What the screen cannot say about a file failure, for the cause of the
// fatal stop: the file as the user names it and the system's reason, e.g.
// "PassMast.arc (no such file in the current folder; the program needs a
// master file, an empty one will do)", and for a missing master file the way
// on: the command that copies the sample, when the sample is there
// ("To start from the sample: install -m 600 /usr/share/corvamel/PassMast.arc .").
std::string file_cause(const std::filesystem::path& path, int error_number);
// The same with a reason of the program's own (a check it makes itself).
std::string file_cause(const std::filesystem::path& path, std::string_view reason);
// The same for a folder: "the current folder (REASON)" or "the folder PATH (REASON)".
std::string folder_cause(const std::filesystem::path& folder, std::string_view reason);

// The reasons of the checks the program makes itself.
inline constexpr std::string_view read_only_reason = "read-only: its owner has no write permission";
inline constexpr std::string_view folder_reason = "a folder, not a file";
inline constexpr std::string_view not_regular_reason = "not a plain file: a named pipe, a socket or a device";
inline constexpr std::string_view link_reason = "a symbolic link, which is not followed for this file";
inline constexpr std::string_view master_alias_reason = "the master file under another name";
inline constexpr std::string_view other_names_reason =
    "it has other names (hard links), which would hold the passwords too";
inline constexpr std::string_view other_owner_reason = "owned by another user, who would be given the passwords";
inline constexpr std::string_view link_owner_reason =
    "a symbolic link that the owner of the file it names did not make, which is not followed";

// Read-only is the owner having no write bit in the mode.
inline bool is_read_only(const FileStatus& status) { return (status.permissions & owner_write_permission) == 0; }

// A write that failed inside a channel; the channel is already closed and
// has undone what it could when this is thrown. Files turns it into the
// fatal stop once the channel's slot is free.
struct WriteFailure {
    int error_number;
};

}  // namespace corvamel
