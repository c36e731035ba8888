// No password goes into a file that has other names (a hard link) or is
// another user's, nor through a link to the master file that the owner of
// the file it names did not make: an append there is refused, a whole-file
// write replaces the name with a file of the user's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "file_test_support.hpp"
#include "files/files.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

constexpr uid_t another_user = 65534;

bool root() { return ::geteuid() == 0; }

struct stat status_of(const std::filesystem::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// The append of one line to `name`: its fatal stop, as message and cause.
testing::FatalStop append_to(Files& files, const char* name) {
    return testing::fatal_stop([&] {
        OpenChannel file = files.open_for_appending(1, name);
        files.append_line(1, "SECRET");
        file.close();
    });
}

TEST(WriteTargets, AnAppendToAFileWithOtherNamesIsRefused) {
    TempFolder folder, elsewhere;
    for (const char* name : {"PerPass.dat", "PassMast.arc"}) {
        elsewhere.put(std::string("grab-") + name, "OLD\r\n");
        std::filesystem::create_hard_link(elsewhere / (std::string("grab-") + name), folder / name);
        Files files(folder.path());
        const testing::FatalStop stop = append_to(files, name);
        EXPECT_EQ(stop.message, "Path/File access error") << name;
        EXPECT_NE(stop.cause.find("other names (hard links)"), std::string::npos) << stop.cause;
        EXPECT_EQ(elsewhere.get(std::string("grab-") + name), "OLD\r\n") << name;
    }
}

TEST(WriteTargets, AnAppendToAnotherUsersFileIsRefused) {
    if (!root()) GTEST_SKIP() << "needs root to give a file to another user";
    TempFolder folder;
    folder.put("PerPass.dat", "\"A\",\"B\"\r\n");
    ASSERT_EQ(::chown((folder / "PerPass.dat").c_str(), another_user, another_user), 0);
    Files files(folder.path());
    const testing::FatalStop stop = append_to(files, "PerPass.dat");
    EXPECT_EQ(stop.message, "Path/File access error");
    EXPECT_NE(stop.cause.find("owned by another user"), std::string::npos) << stop.cause;
    EXPECT_EQ(folder.get("PerPass.dat"), "\"A\",\"B\"\r\n");
}

// The master file through a link: appended to through the link its file's
// owner made (even when that is another user), refused through anyone else's.
TEST(WriteTargets, TheMasterFileIsWrittenThroughItsOwnersLinkOnly) {
    if (!root()) GTEST_SKIP() << "needs root to make files and links of another user's";
    TempFolder folder, elsewhere;
    elsewhere.put("master", "A\r\n");
    ASSERT_EQ(::chown((elsewhere / "master").c_str(), another_user, another_user), 0);
    std::filesystem::create_symlink(elsewhere / "master", folder / "PassMast.arc");
    {
        Files files(folder.path());
        const testing::FatalStop stop = append_to(files, "PassMast.arc");
        EXPECT_EQ(stop.message, "Path/File access error");
        EXPECT_NE(stop.cause.find("did not make"), std::string::npos) << stop.cause;
        EXPECT_EQ(elsewhere.get("master"), "A\r\n");
    }
    ASSERT_EQ(::lchown((folder / "PassMast.arc").c_str(), another_user, another_user), 0);
    {
        Files files(folder.path());
        EXPECT_EQ(append_to(files, "PassMast.arc").message, "(no stop)");
        EXPECT_EQ(elsewhere.get("master"), "A\r\nSECRET\r\n");
    }
}

// A rewrite of the master file through someone else's link replaces the
// link with a file of the user's own, and leaves the file it named alone.
TEST(WriteTargets, ARewriteThroughSomeoneElsesLinkReplacesTheLink) {
    if (!root()) GTEST_SKIP() << "needs root to make a link of another user's";
    TempFolder folder, elsewhere;
    elsewhere.put("master", "b\r\na\r\n");
    std::filesystem::create_symlink(elsewhere / "master", folder / "PassMast.arc");
    ASSERT_EQ(::lchown((folder / "PassMast.arc").c_str(), another_user, another_user), 0);
    Files files(folder.path());
    testing::rewrite_master_as_a_b(files);
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "PassMast.arc"));
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\nB\r\n");
    EXPECT_EQ(folder.mode_of("PassMast.arc"), 0600u);
    EXPECT_EQ(elsewhere.get("master"), "b\r\na\r\n");
}

// A whole-file write replaces the name: the other names of a hard link keep
// what they held, and another user's file gives way to one of the user's
// own that only the user may read.
TEST(WriteTargets, AWholeFileWriteReplacesTheName) {
    TempFolder folder, elsewhere;
    elsewhere.put("grab", "\"OLD\"\r\n");
    ::chmod((elsewhere / "grab").c_str(), 0640);
    std::filesystem::create_hard_link(elsewhere / "grab", folder / "Selected.dat");
    folder.put("Passmast.bak", "THEIRS\r\n");
    ::chmod((folder / "Passmast.bak").c_str(), 0666);
    if (root()) {
        ASSERT_EQ(::chown((folder / "Passmast.bak").c_str(), another_user, another_user), 0);
    }
    Files files(folder.path());
    for (const char* name : {"Selected.dat", "Passmast.bak"}) {
        OpenChannel file = files.open_for_writing(1, name);
        files.write_quoted_fields(1, {"NEW"});
        file.close();
        EXPECT_EQ(folder.get(name), "\"NEW\"\r\n") << name;
        const struct stat st = status_of(folder / name);
        EXPECT_EQ(st.st_nlink, 1u) << name;
        EXPECT_EQ(st.st_uid, ::geteuid()) << name;
    }
    EXPECT_EQ(elsewhere.get("grab"), "\"OLD\"\r\n");
    EXPECT_EQ(folder.mode_of("Selected.dat"), 0640u) << "the user's own file keeps its mode";
    if (root()) {
        EXPECT_EQ(folder.mode_of("Passmast.bak"), 0600u) << "another user's file does not pass its mode on";
    }
}

}  // namespace
}  // namespace corvamel
