// Which files a password may be written into. The data files hold passwords
// in the clear, so a password goes only into a file of the user's own (owned
// by the user the program runs as) that has no other name: a hard link would
// carry it to wherever that other name is, and another user's file under a
// data file's name (planted there, or left by someone else) to that user. The
// one file written through a symbolic link is the master file, and only when
// the link was made by the owner of the file it names: the owner shares that
// file on purpose.
//
// A file that breaks the rule is never written into: an append to it is
// refused as for a symbolic link ("Path/File access error"), and a whole-file
// write replaces the name with a file of the program's own, which holds the
// passwords alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "system/file_status.hpp"

namespace corvamel {

// The file a whole-file write of the master file `path` lands in: the file
// its symbolic link names, when the link was made by that file's owner;
// otherwise `path` itself (a link of someone else's is replaced, a dangling
// one too, and nothing is made where it points).
std::filesystem::path master_file_behind_link(const std::filesystem::path& path);
// The same where what `path` is itself (link_status_at) has been asked already.
std::filesystem::path master_file_behind_link(const std::filesystem::path& path, const std::optional<FileStatus>& link);

// Whether `link` (the name's own status) is a symbolic link made by the
// owner of the file it names, `target` (the status through the link).
bool is_owners_link(const FileStatus& link, const FileStatus& target);

// Why no password may be appended to the open file `file`: empty when it
// may. `through_owners_link`: the master file reached through its owner's
// link, which may belong to another user.
std::string_view append_refusal(const FileStatus& file, bool through_owners_link);

// The mode of the file that replaces `old` in its name: the old file's mode
// when it was the user's own (system/program_identity.hpp), 0600 when it
// was another user's.
FileMode replacement_mode(const FileStatus& old);

}  // namespace corvamel
