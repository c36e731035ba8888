// What the file-system calls promise the file layer, for every kind of name
// a data file's place can hold: a regular file is opened to be read and
// nothing else is (a named pipe without a writer must not hold the open),
// a fresh file is never made over a name that is there (through a dangling
// link least of all), and a read at an offset is short only at the end.
#include "system/file_system.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/test_folder.hpp"
#include "system/descriptors.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

void make_socket(const std::filesystem::path& path) {
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
}

// open_regular_file, failed where it waits: a named pipe's open that waits
// for a writer is let go by opening the pipe to write.
RegularFile open_without_waiting(const std::filesystem::path& path) {
    std::future<RegularFile> opening = std::async(std::launch::async, [&] { return open_regular_file(path); });
    if (opening.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << path << ": the open waits";
        const UniqueFd writer(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    return opening.get();
}

struct Name {
    const char* what;
    std::function<void(const TempFolder&)> make;  // makes "data"
    int open_error;      // of open_regular_file
    bool kept_open;
    FileKind kind;       // what it says the name is, when opened
    FileKind link_kind;  // link_status_at
};

TEST(FileSystem, EachKindOfNameIsOpenedAsDataOrRefusedAndNeverMadeFreshOver) {
    const std::vector<Name> names = {
        {"a regular file", [](const TempFolder& f) { f.put("data", "A\r\n"); }, 0, true, FileKind::regular,
         FileKind::regular},
        {"a folder", [](const TempFolder& f) { std::filesystem::create_directory(f / "data"); }, 0, false,
         FileKind::folder, FileKind::folder},
        {"a named pipe without a writer", [](const TempFolder& f) { ::mkfifo((f / "data").c_str(), 0600); }, 0, false,
         FileKind::other, FileKind::other},
        {"a socket", [](const TempFolder& f) { make_socket(f / "data"); }, ENXIO, false, FileKind::other,
         FileKind::other},
        {"a link to a regular file",
         [](const TempFolder& f) {
             f.put("target", "A\r\n");
             std::filesystem::create_symlink("target", f / "data");
         },
         0, true, FileKind::regular, FileKind::symbolic_link},
        {"a dangling link", [](const TempFolder& f) { std::filesystem::create_symlink("target", f / "data"); }, ENOENT,
         false, FileKind::other, FileKind::symbolic_link},
    };
    for (const Name& name : names) {
        TempFolder folder;
        name.make(folder);
        const bool target_there = folder.has("target");
        const RegularFile file = open_without_waiting(folder / "data");
        EXPECT_EQ(file.error, name.open_error) << name.what;
        EXPECT_EQ(static_cast<bool>(file.fd), name.kept_open) << name.what;
        if (file.error == 0) {
            EXPECT_EQ(file.status.kind, name.kind) << name.what;
        }
        const std::optional<FileStatus> itself = link_status_at(folder / "data");
        ASSERT_TRUE(itself) << name.what;
        EXPECT_EQ(itself->kind, name.link_kind) << name.what;

        errno = 0;
        EXPECT_FALSE(create_fresh(folder / "data")) << name.what;
        EXPECT_EQ(errno, EEXIST) << name.what;
        EXPECT_EQ(folder.has("target"), target_there) << name.what << ": nothing made where a link points";
    }
}

TEST(FileSystem, AFreshFileIsPrivateAndTheOnlyOneOfItsName) {
    TempFolder folder;
    const mode_t saved = ::umask(022);
    const UniqueFd fd = create_fresh(folder / "fresh");
    ::umask(saved);
    ASSERT_TRUE(fd);
    EXPECT_EQ(folder.mode_of("fresh"), 0600u);
    const std::optional<FileStatus> status = status_of(fd.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->names, 1u);
    EXPECT_EQ(status->size, 0);
    EXPECT_EQ(status->identity, status_at(folder / "fresh")->identity);
    EXPECT_FALSE(create_fresh(folder / "fresh"));
}

TEST(PreadAll, ReadsAtItsOffsetAndIsShortOnlyAtTheEnd) {
    TempFolder folder;
    std::string bytes(70000, 'x');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    folder.put("data", bytes);
    const UniqueFd fd = open_to_read(folder / "data", Links::refuse);
    ASSERT_TRUE(fd);
    std::string part(65536, '\0');
    EXPECT_EQ(pread_all(fd.get(), part.data(), part.size(), 1000), 65536);
    EXPECT_EQ(part, bytes.substr(1000, 65536));
    EXPECT_EQ(pread_all(fd.get(), part.data(), part.size(), 60000), 10000);
    EXPECT_EQ(part.substr(0, 10000), bytes.substr(60000));
    EXPECT_EQ(pread_all(fd.get(), part.data(), part.size(), 70000), 0);
    char first = 0;
    EXPECT_EQ(read_some(fd.get(), &first, 1), 1);
    EXPECT_EQ(first, 'a') << "the descriptor's own offset did not move";
    EXPECT_EQ(pread_all(-1, part.data(), 1, 0), -1);
}

TEST(ListFolder, NamesEveryEntryOrSaysTheFolderCannotBeOpened) {
    TempFolder folder;
    folder.put("PassMast.arc", "");
    std::filesystem::create_symlink("nowhere", folder / "link");
    std::vector<std::string> seen;
    EXPECT_TRUE(list_folder(folder.path(), [&](const char* name) { seen.emplace_back(name); }));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{".", "..", "PassMast.arc", "link"}));
    EXPECT_FALSE(list_folder(folder / "missing", [](const char*) { FAIL() << "no entry of a missing folder"; }));
}

}  // namespace
}  // namespace corvamel
