#include "commands/copy_command.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "files/files.hpp"

namespace corvamel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view one_copied = "        1 file(s) copied.";
constexpr std::string_view none_copied = "        0 file(s) copied.";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Copies everything readable from `from` into `to`. Returns 0 or the errno
// of the failure, and says whether it was the reading side that failed.
int copy_bytes(int from, int to, bool& read_failed) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read_failed = true;
            return errno;
        }
        if (got == 0) return 0;
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(got)) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got) - done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return errno;
            done += static_cast<std::size_t>(put);
        }
    }
}

void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Copies `source` over `target`; returns the failure message, or nothing
// when the file was copied.
std::optional<std::string> copy_file(const fs::path& source, const std::string& source_name, fs::path target,
                                     const std::string& target_name) {
    Descriptor input;
    input.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat source_info {};
    if (input.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return "File not found - " + source_name;
        return "Access denied - " + source_name;
    }
    if (::fstat(input.fd, &source_info) < 0 || S_ISDIR(source_info.st_mode))
        return "File not found - " + source_name;

    std::error_code ignored;
    if (fs::is_directory(target, ignored)) target /= source.filename();
    // A link is followed, so that the file it names is replaced, not the link.
    if (fs::is_symlink(target, ignored)) target = fs::weakly_canonical(target, ignored);

    mode_t mode = 0600;
    struct stat target_info {};
    if (::stat(target.c_str(), &target_info) == 0) {
        if (target_info.st_dev == source_info.st_dev && target_info.st_ino == source_info.st_ino)
            return std::string("File cannot be copied onto itself");
        // Read-only by its mode, whoever runs the program (as the file layer judges it).
        if ((target_info.st_mode & S_IWUSR) == 0) return "Access denied - " + target_name;
        mode = target_info.st_mode & 07777;
    }

    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor output;
    output.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (output.fd < 0) return reason_for(errno, target_name);

    bool read_failed = false;
    int error = copy_bytes(input.fd, output.fd, read_failed);
    if (error == 0 && mode != 0600 && ::fchmod(output.fd, mode) < 0) error = errno;
    if (error == 0 && ::fsync(output.fd) < 0) error = errno;
    if (error == 0 && ::close(std::exchange(output.fd, -1)) < 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) < 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        if (read_failed) return "Read error - " + source_name;
        return reason_for(error, target_name);
    }
    sync_folder(folder);
    return std::nullopt;
}

}  // namespace

bool is_copy_command(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    constexpr std::string_view word = "copy";
    if (text.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lower_ascii(text[i + k]) != word[k]) return false;
    const std::size_t after = i + word.size();
    return after == text.size() || is_blank(text[after]);
}

bool run_copy_command(Console& console, const Files& files, std::string_view text) {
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

    if (const std::optional<std::string> failure = copy_file(source, source_name, target, target_name)) {
        console.write_line(*failure);
        console.write_line(none_copied);
        return false;
    }
    console.write_line(one_copied);
    return true;
}

}  // namespace corvamel
