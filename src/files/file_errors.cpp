#include "files/file_errors.hpp"

#include <cerrno>
#include <cstring>
#include <optional>

#include "core/fatal.hpp"
#include "files/file_names.hpp"
#include "system/sample_master.hpp"

namespace corvamel {

std::string file_error_message(int error_number) {
    switch (error_number) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "Disk full";
    case ENOENT:
    case ENOTDIR:
        return "File not found";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return "Path/File access error";
    default:
        return "Device I/O error";
    }
}

namespace {

// The name as the user knows it: relative to the current folder when it is
// in it ("./PassMast.arc" is "PassMast.arc").
std::string shown_name(const std::filesystem::path& path) { return path.lexically_normal().string(); }

// Judged by the path's text alone: "./a" normalizes to "a", with no parent, while an absolute path
// counts as outside even when it leads here.
bool in_current_folder(const std::filesystem::path& path) {
    return path.lexically_normal().parent_path().empty();
}

// What to do about a missing master file: copy the sample, when there is one
// to name, into the folder the master file belongs in.
std::string master_way_on(const std::filesystem::path& master) {
    const std::optional<std::filesystem::path> sample = sample_master_file();
    if (!sample) return {};
    return "To start from the sample: " + sample_copy_command(*sample, master.lexically_normal().parent_path());
}

}  // namespace

std::string file_cause(const std::filesystem::path& path, std::string_view reason) {
    std::string cause = shown_name(path);
    cause += " (";
    cause += reason;
    cause += ')';
    return cause;
}

std::string folder_cause(const std::filesystem::path& folder, std::string_view reason) {
    const std::string name = shown_name(folder);
    std::string cause = name == "." ? "the current folder (" : "the folder " + name + " (";
    cause += reason;
    cause += ')';
    return cause;
}

std::string file_cause(const std::filesystem::path& path, int error_number) {
    if (error_number != ENOENT) return file_cause(path, std::strerror(error_number));
    std::string reason = in_current_folder(path) ? "no such file in the current folder" : "no such file";
    if (!same_name_ignoring_case(path.filename().string(), data_file::master)) return file_cause(path, reason);
    reason += "; the program needs a master file, an empty one will do";
    return FatalError::with_way_on(file_cause(path, reason), master_way_on(path));
}

}  // namespace corvamel
