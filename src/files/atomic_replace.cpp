#include "files/atomic_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "system/descriptors.hpp"

namespace corvamel {
namespace {

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Makes the renames and creations in a folder durable. Errors are ignored:
// some file systems cannot sync a folder, and nothing is lost by it.
void sync_folder(const std::filesystem::path& folder) {
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target, mode_t mode)
    : target_(std::move(target)), mode_(mode) {
    // ".NAME.XXXXXX", appended piece by piece: GCC 12 takes `"." + std::string`
    // for a copy that may overlap itself and warns (-Wrestrict) at -O2 and above.
    std::string hidden_name(1, '.');
    hidden_name += target_.filename().string();
    hidden_name += ".XXXXXX";
    std::string name = (folder_of(target_) / hidden_name).string();
    // mkostemp creates the name exclusively, with mode 0600.
    fd_ = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd_) {
        error_ = errno;
        return;
    }
    registered_ = TemporaryFileName(name);
    temporary_ = std::move(name);
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      registered_(std::move(other.registered_)),
      fd_(std::move(other.fd_)),
      mode_(other.mode_),
      error_(other.error_) {}

int ReplacementFile::write(std::string_view bytes) { return write_all(fd_.get(), bytes); }

int ReplacementFile::commit() {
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
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    registered_.reset();
}

std::filesystem::path file_behind_link(const std::filesystem::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target;
}

int sync_file(int fd) {
    if (::fsync(fd) != 0 && errno != EINVAL) return errno;
    return 0;
}

int move_into_place(UniqueFd file, const std::filesystem::path& from, const std::filesystem::path& target,
                    mode_t mode) {
    if (::fchmod(file.get(), mode) != 0) return errno;
    if (file.close() != 0 && errno != EINTR) return errno;
    // One rename: the target holds its old content or all the new one.
    if (std::rename(from.c_str(), target.c_str()) != 0) return errno;
    sync_folder(folder_of(target));
    return 0;
}

CopyOutcome replace_with_copy(int source, const std::filesystem::path& target, mode_t mode) {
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
