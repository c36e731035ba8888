#include "commands/copy_command.hpp"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "core/ascii_case.hpp"
#include "files/atomic_replace.hpp"
#include "files/file_errors.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "files/write_targets.hpp"
#include "system/file_status.hpp"
#include "system/file_system.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view one_copied = "        1 file(s) copied.";
constexpr std::string_view none_copied = "        0 file(s) copied.";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a command line: separated by blanks and tabs; a word in
// double quotes may hold blanks.
std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        if (i == text.size()) break;
        std::string word;
        while (i < text.size() && !is_blank(text[i])) {
            if (text[i] == '"') {
                const std::size_t close = text.find('"', i + 1);
                const std::size_t end = close == std::string_view::npos ? text.size() : close;
                word.append(text.substr(i + 1, end - i - 1));
                i = close == std::string_view::npos ? end : end + 1;
            } else {
                word += text[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// A bare name is found the way the file layer finds its files; a name with
// a folder part is taken as the path it spells, relative to the files' folder.
// The name is typed in code page 437 and the folder spells it in UTF-8.
fs::path resolve_name(const Files& files, const std::string& typed_name) {
    const std::string name = cp437_text_to_utf8(typed_name);
    if (name.find('/') == std::string::npos) return files.resolve(name);
    const fs::path path(name);
    return path.is_absolute() ? path : files.folder() / path;
}

// Why a copy failed, in the words the PC command interpreter used.
std::string reason_for(int error, const std::string& name) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Insufficient disk space";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return "Access denied - " + name;
    default:
        return "File creation error - " + name;
    }
}

// Copies `source` over `target` (copy_target's); returns the failure
// message, or nothing when the file was copied.
std::optional<std::string> copy_file(const fs::path& source, const std::string& source_name, const fs::path& target,
                                     bool keep_mode, const std::string& target_name) {
    // Only a regular file: a named pipe or a device (a link to /dev/zero) is
    // never read for ever.
    const RegularFile input = open_regular_file(source);
    if (input.error != 0) {
        if (input.error == ENOENT || input.error == ENOTDIR || input.error == ENAMETOOLONG)
            return "File not found - " + source_name;
        return "Access denied - " + source_name;
    }
    if (input.status.kind == FileKind::folder) return "File not found - " + source_name;
    if (!input.fd) return "Access denied - " + source_name;

    FileMode mode = 0600;
    const std::optional<FileStatus> target_info = link_status_at(target);
    if (target_info && target_info->kind != FileKind::symbolic_link) {
        if (target_info->kind != FileKind::regular) return "Access denied - " + target_name;
        if (target_info->identity == input.status.identity) return std::string("File cannot be copied onto itself");
        if (is_read_only(*target_info)) return "Access denied - " + target_name;
        // A file of another user's is replaced by one of the user's own, which
        // only the user may read; the master file through its owner's link
        // keeps its mode.
        mode = keep_mode ? target_info->permissions : replacement_mode(*target_info);
    }

    const CopyOutcome outcome = replace_with_copy(input.fd.get(), target, mode);
    if (outcome.error == 0) return std::nullopt;
    if (outcome.reading_failed) return "Read error - " + source_name;
    return reason_for(outcome.error, target_name);
}

struct CopyTarget {
    fs::path path;
    bool owners_master_link = false;  // the master file through its owner's link: its mode is kept
};

// The file a copy onto `target` writes. `data_file` says the target is one
// of the data files' names: such a name is never written through a link
// (but for the master file's, through the link its owner made, as
// everywhere) nor taken for a folder to copy into. Any other link is
// followed, so that the file it names is replaced, not the link.
CopyTarget copy_target(const fs::path& source, fs::path target, bool data_file) {
    std::error_code ignored;
    if (!data_file && fs::is_directory(target, ignored)) target /= source.filename();
    if (!data_file) return {file_behind_link(target), false};
    if (created_form(target.filename().string()) != data_file::master) return {target, false};
    fs::path behind = master_file_behind_link(target);
    const bool through_link = behind != target;
    return {std::move(behind), through_link};
}

// The folder a copy writes in, when it is not the files' own.
fs::path other_folder(const Files& files, const fs::path& target) {
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    return folder == files.folder() ? fs::path() : folder;
}

}  // namespace

bool is_copy_command(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    constexpr std::string_view word = "copy";
    if (!equal_ignoring_ascii_case(text.substr(i, word.size()), word)) return false;
    const std::size_t after = i + word.size();
    return after == text.size() || is_blank(text[after]);
}

bool run_copy_command(Console& console, Files& files, std::string_view text) {
    const std::vector<std::string> words = split_words(text);
    if (words.size() < 2) {
        console.write_line("Required parameter missing");
        return false;
    }
    if (words.size() > 3) {
        console.write_line("Too many parameters - " + words[3]);
        return false;
    }
    const std::string& source_name = words[1];
    const fs::path source = resolve_name(files, source_name);
    // Without a target the file is copied into the current folder under its own name.
    const std::string target_name =
        words.size() == 3 ? words[2] : source_name.substr(source_name.find_last_of('/') + 1);
    const fs::path target =
        words.size() == 3 ? resolve_name(files, target_name) : files.resolve(source.filename().string());
    const bool data_file = target.parent_path() == files.folder() && data_file_named(target.filename().string());
    const CopyTarget written = copy_target(source, target, data_file);

    // The copy is a change to the folder's files like any other, made under
    // the lock of the folder it writes in too. A folder elsewhere that cannot
    // be locked (missing, or not to be read) is the copy's failure, told as
    // the copy tells it, not the program's.
    const fs::path elsewhere = other_folder(files, written.path);
    if (!elsewhere.empty()) {
        const UniqueFd folder = open_folder(elsewhere);
        if (!folder) {
            console.write_line(reason_for(errno, target_name));
            console.write_line(none_copied);
            return false;
        }
    }
    const FolderLock::Held held = files.lock_data_files(elsewhere);
    if (const std::optional<std::string> failure =
            copy_file(source, source_name, written.path, written.owners_master_link, target_name)) {
        console.write_line(*failure);
        console.write_line(none_copied);
        return false;
    }
    console.write_line(one_copied);
    return true;
}

}  // namespace corvamel
