// Replacing a file in one step, for every writer that replaces one (the
// selected-password file, the master file's rewrite, the built-in copy):
// the new content is written to a file of its own beside the target, synced,
// given the target's mode and renamed over the target, and the rename is
// synced with the folder. Wherever the program stops, the target holds its
// old content or the whole new content, under its own name.
//
// Failures come back as errno values (0: done), so that each caller can say
// them in its own words: the fatal stop's messages or the copy's.
#pragma once

#include <filesystem>
#include <string_view>

#include "system/file_status.hpp"
#include "system/temporary_files.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {

// A temporary file that is to take the place of its target: created fresh
// in the target's folder under a name of this program's own
// (files/file_names.hpp; a left-over name is never opened), exclusive, mode
// 0600 and closed on exec. Its name is registered before the file is made,
// so that a signal that ends the program at any point removes it
// (system/temporary_files.hpp), and its maker holds a lock on it until the
// rename, which tells the sweep of stale temporary files that it is alive.
// Until commit() it is only a temporary file: one that is dropped, discarded
// or fails is removed, and the target is as it was. Made in a data files'
// folder, it is made under that folder's lock (files/folder_lock.hpp).
class ReplacementFile {
public:
    // `mode` is what the target has once replaced: its own when it exists.
    ReplacementFile(std::filesystem::path target, FileMode mode);
    ~ReplacementFile() { discard(); }
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // 0 when the temporary file was made, else why it was not.
    int error() const { return error_; }
    int fd() const { return fd_.get(); }

    // Every byte, or the errno of the write that failed.
    int write(std::string_view bytes);
    // Syncs the file, gives it the mode, closes it, renames it over the
    // target and syncs the folder. On a failure the temporary file is removed.
    int commit();
    // Closes and removes the temporary file, if there still is one.
    void discard();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty once committed or removed
    TemporaryFileName registered_;
    UniqueFd fd_;
    FileMode mode_;
    int error_ = 0;
};

// The file a replace of `path` is to land in: the file a symbolic link
// names, so that the link stays a link, when it names one; otherwise `path`
// itself (a dangling link is replaced by a file of its own, and nothing is
// created where it points).
std::filesystem::path file_behind_link(const std::filesystem::path& path);

// The steps every replace ends with, for a new file that was written under
// a name of its own (the work files of the master file's rewrite) and
// synced: `file`, open on `from`, gets `mode`, is renamed over `target` and
// then closed, and the target's folder is synced. On a failure `from` stays.
int move_into_place(UniqueFd file, const std::filesystem::path& from, const std::filesystem::path& target,
                    FileMode mode);

// Replaces `target` with every byte that can be read from `source`, through
// a ReplacementFile. `reading_failed` tells which side an error came from.
struct CopyOutcome {
    int error = 0;
    bool reading_failed = false;
};
CopyOutcome replace_with_copy(int source, const std::filesystem::path& target, FileMode mode);

}  // namespace corvamel
