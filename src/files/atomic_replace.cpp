#include "files/atomic_replace.hpp"

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "files/file_names.hpp"
#include "system/bounded_lock.hpp"
#include "system/descriptors.hpp"
#include "system/file_system.hpp"
#include "system/program_identity.hpp"
#include "system/random_bytes.hpp"

namespace corvamel {
namespace {

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Letters and digits for a name no one can guess or has made before.
std::string random_letters(std::size_t count) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[16] = {};
    random_bytes(bytes, count);
    std::string letters(count, ' ');
    for (std::size_t i = 0; i < count; ++i) letters[i] = alphabet[bytes[i] % alphabet.size()];
    return letters;
}

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target, FileMode mode)
    : target_(std::move(target)), mode_(mode) {
    const std::filesystem::path folder = folder_of(target_);
    const std::string name = target_.filename().string();
    static constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string random_part = random_letters(temporary_random_letters);
        std::string path = (folder / temporary_file_name(name, program_process_id(), random_part)).string();
        // Registered before it exists, so that no signal that ends the
        // program comes between the file and its registration.
        registered_ = TemporaryFileName(path);
        fd_ = create_fresh(path);
        if (fd_) {
            // The proof that its maker is alive, for the sweep of stale
            // temporary files (files/folder_lock.hpp); held until the rename.
            lock_at_once(fd_.get());
            temporary_ = std::move(path);
            return;
        }
        error_ = errno;
        registered_.reset();
        if (error_ != EEXIST) return;
    }
}

// The exchange leaves the other object without a name, so its destructor cannot unlink the file
// this one now owns.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      registered_(std::move(other.registered_)),
      fd_(std::move(other.fd_)),
      mode_(other.mode_),
      error_(other.error_) {}

int ReplacementFile::write(std::string_view bytes) { return write_all(fd_.get(), bytes); }

int ReplacementFile::commit() {
    // The content must be on disk before the rename, or a crash could leave the target's name on
    // incomplete data.
    int error = sync_file(fd_.get());
    if (error == 0) error = move_into_place(std::move(fd_), temporary_, target_, mode_);
    if (error != 0) {
        discard();
        return error;
    }
    temporary_.clear();
    registered_.reset();
    return 0;
}

void ReplacementFile::discard() {
    fd_.reset();
    if (!temporary_.empty()) remove_file(temporary_);
    temporary_.clear();
    registered_.reset();
}

std::filesystem::path file_behind_link(const std::filesystem::path& path) {
    const std::optional<FileStatus> status = link_status_at(path);
    if (!status || status->kind != FileKind::symbolic_link) return path;
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target;
}

int move_into_place(UniqueFd file, const std::filesystem::path& from, const std::filesystem::path& target,
                    FileMode mode) {
    if (const int error = change_mode(file.get(), mode)) return error;
    // One rename: the target holds its old content or all the new one. The
    // file stays open until then, so that its maker's lock on it holds.
    if (const int error = rename_over(from, target)) return error;
    sync_folder(folder_of(target));
    // Synced before: a close has nothing left to write out, and the target
    // is in place whatever it says.
    file.reset();
    return 0;
}

CopyOutcome replace_with_copy(int source, const std::filesystem::path& target, FileMode mode) {
    ReplacementFile copy(target, mode);
    if (copy.error() != 0) return {copy.error(), false};
    static constexpr std::size_t chunk = 64 * 1024;
    const std::unique_ptr<char[]> buffer(new char[chunk]);
    for (;;) {
        const long got = read_some(source, buffer.get(), chunk);
        if (got < 0) return {errno, true};
        if (got == 0) break;
        if (const int error = copy.write({buffer.get(), static_cast<std::size_t>(got)})) return {error, false};
    }
    return {copy.commit(), false};
}

}  // namespace corvamel
