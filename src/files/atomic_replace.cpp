#include "files/atomic_replace.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "files/file_names.hpp"
#include "system/bounded_lock.hpp"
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

// Letters and digits for a name no one can guess or has made before.
std::string random_letters(std::size_t count) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::getrandom(bytes + got, count - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // No random source (a very old kernel): the clock and a counter
            // still make a name that EEXIST sends round again if it is taken.
            static unsigned counter = 0;
            unsigned long seed = static_cast<unsigned long>(::time(nullptr)) * 2654435761UL + ++counter;
            for (; got < count; ++got, seed = seed * 6364136223846793005UL + 1442695040888963407UL)
                bytes[got] = static_cast<unsigned char>(seed >> 33);
        }
    }
    std::string letters(count, ' ');
    for (std::size_t i = 0; i < count; ++i) letters[i] = alphabet[bytes[i] % alphabet.size()];
    return letters;
}

}  // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target, mode_t mode)
    : target_(std::move(target)), mode_(mode) {
    const std::filesystem::path folder = folder_of(target_);
    const std::string name = target_.filename().string();
    static constexpr int attempts = 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string path =
            (folder / temporary_file_name(name, ::getpid(), random_letters(temporary_random_letters))).string();
        // Registered before it exists, so that no signal that ends the
        // program comes between the file and its registration.
        registered_ = TemporaryFileName(path);
        fd_ = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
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
    // One rename: the target holds its old content or all the new one. The
    // file stays open until then, so that its maker's lock on it holds.
    if (std::rename(from.c_str(), target.c_str()) != 0) return errno;
    sync_folder(folder_of(target));
    // Synced before: a close has nothing left to write out, and the target
    // is in place whatever it says.
    file.reset();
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
