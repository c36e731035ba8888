/*
 * Judges where a password may be written from file statuses alone: owner, kind and number of
 * names, with the running user as the measure for appends and modes.
 */
#include "files/write_targets.hpp"

#include <optional>
#include <system_error>

#include "files/file_errors.hpp"
#include "system/program_identity.hpp"

namespace corvamel {

bool is_owners_link(const FileStatus& link, const FileStatus& target) {
    return link.kind == FileKind::symbolic_link && link.owner == target.owner;
}

std::filesystem::path master_file_behind_link(const std::filesystem::path& path) {
    return master_file_behind_link(path, link_status_at(path));
}

std::filesystem::path master_file_behind_link(const std::filesystem::path& path, const std::optional<FileStatus>& link) {
    if (!link || link->kind != FileKind::symbolic_link) return path;
    std::error_code error;
    std::filesystem::path behind = std::filesystem::canonical(path, error);
    if (error) return path;
    // Asked of the resolved path, so the owner compared is that of the file the write would land
    // in.
    const std::optional<FileStatus> target = status_at(behind);
    if (!target || !is_owners_link(*link, *target)) return path;
    return behind;
}

std::string_view append_refusal(const FileStatus& file, bool through_owners_link) {
    // Tested ahead of the owner, so a second name refuses the append even when the file was
    // reached through its owner's link.
    if (file.names > 1) return other_names_reason;
    if (file.owner != program_user() && !through_owners_link) return other_owner_reason;
    return {};
}

FileMode replacement_mode(const FileStatus& old) {
    return old.owner == program_user() ? old.permissions : 0600;
}

}  // namespace corvamel
