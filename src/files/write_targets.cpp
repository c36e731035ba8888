#include "files/write_targets.hpp"

#include <unistd.h>

#include <system_error>

#include "files/file_errors.hpp"

namespace corvamel {

bool is_owners_link(const struct stat& link, const struct stat& target) {
    return S_ISLNK(link.st_mode) && link.st_uid == target.st_uid;
}

std::filesystem::path master_file_behind_link(const std::filesystem::path& path) {
    struct stat link, target;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::error_code error;
    std::filesystem::path behind = std::filesystem::canonical(path, error);
    if (error || ::stat(behind.c_str(), &target) != 0 || !is_owners_link(link, target)) return path;
    return behind;
}

uid_t program_user() {
    static const uid_t user = ::geteuid();  // the program never changes it
    return user;
}

std::string_view append_refusal(const struct stat& file, bool through_owners_link) {
    if (file.st_nlink > 1) return other_names_reason;
    if (file.st_uid != program_user() && !through_owners_link) return other_owner_reason;
    return {};
}

mode_t replacement_mode(const struct stat& old) {
    return old.st_uid == program_user() ? (old.st_mode & 07777) : 0600;
}

}  // namespace corvamel
