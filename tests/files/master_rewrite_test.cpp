// The rewrite of the master file through a work file: a left-over work
// file is replaced by a new one, the master file keeps its name and mode
// (through a link too, which an append follows as well), and it is
// replaced in one step.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "file_test_support.hpp"
#include "files/files.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

TEST(MasterRewrite, LeftOverWorkFileIsEmptiedFirst) {
    TempFolder folder;
    folder.put("PassMast.arc", "b\r\na\r\n");
    folder.put("Sorted.Tmp", "STALE1\r\nSTALE2\r\n");
    Files files(folder.path());
    testing::rewrite_master_as_a_b(files);
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\nB\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

// The work file is private while it is written, and the finished file must still end up with the
// master's own mode. A bare rename would leave it at 0600 and shut out the group that 0640 lets
// read.
TEST(MasterRewrite, KeepsTheModeOfTheMasterFile) {
    TempFolder folder;
    folder.put("Passmast.arc", "x\r\n");
    ::chmod((folder / "Passmast.arc").c_str(), 0640);
    Files files(folder.path());
    const FolderLock::Held lock = files.lock_data_files();
    const OpenChannel work = files.open_work_file(2, "Passmast.tmp");
    EXPECT_EQ(folder.mode_of("Passmast.tmp"), 0600u);
    files.append_line(2, "X");
    // The master is asked for as "PassMast.arc" but stands on disk as "Passmast.arc", and that
    // spelling survives the replace.
    files.replace_with_work_file(2, "Passmast.tmp", "PassMast.arc");
    EXPECT_EQ(folder.mode_of("Passmast.arc"), 0640u);
    EXPECT_EQ(folder.listing(), "Passmast.arc ");
}

// Elsewhere the replace is called with the work file's channel still open. Here the channel is
// already closed, and the replace must neither stop with "Bad file number" nor empty the file
// again.
TEST(MasterRewrite, WorkFileClosedBeforeTheReplaceIsUsedAsItIs) {
    TempFolder folder;
    folder.put("PassMast.arc", "x\r\n");
    Files files(folder.path());
    const FolderLock::Held lock = files.lock_data_files();
    const OpenChannel work = files.open_work_file(2, "Passmast.tmp");
    files.append_line(2, "KEPT");
    files.close_all_files();
    files.replace_with_work_file(2, "Passmast.tmp", "PassMast.arc");
    EXPECT_EQ(folder.get("PassMast.arc"), "KEPT\r\n");
}

// A rename needs write permission on the folder, not on the file it replaces, so it would succeed
// over a read-only master. The replace therefore has to check the master itself and stop before
// touching it.
TEST(MasterRewrite, ReadOnlyMasterStopsBeforeItIsReplaced) {
    TempFolder folder;
    folder.put("PassMast.arc", "b\r\na\r\n");
    ::chmod((folder / "PassMast.arc").c_str(), 0444);
    Files files(folder.path());
    const FolderLock::Held lock = files.lock_data_files();
    const OpenChannel work = files.open_work_file(1, "Sorted.Tmp");
    files.append_line(1, "A");
    EXPECT_EQ(testing::fatal_message([&] { files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc"); }),
              "Path/File access error");
    EXPECT_EQ(folder.get("PassMast.arc"), "b\r\na\r\n");
    EXPECT_EQ(folder.mode_of("PassMast.arc"), 0444u);
}

// The replace needs a master file to take the place of; it does not turn the work file into a new
// one.
TEST(MasterRewrite, MissingMasterStopsWithFileNotFound) {
    TempFolder folder;
    Files files(folder.path());
    const FolderLock::Held lock = files.lock_data_files();
    const OpenChannel work = files.open_work_file(1, "Sorted.Tmp");
    files.append_line(1, "A");
    EXPECT_EQ(testing::fatal_message([&] { files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc"); }),
              "File not found");
    EXPECT_FALSE(folder.has("PassMast.arc"));
}

// A master file kept elsewhere through a link: the link stays, the file it
// names gets the new records and keeps its mode (never the link's 0777),
// whether SORT or CLEAN rewrites it or ADD appends to it.
struct LinkedMasterWrite {
    const char* what;
    std::function<void(Files&)> write;
    std::string after;  // the file the link names, which held "b\r\na\r\n"
};

const LinkedMasterWrite linked_master_writes[] = {
    {"rewritten from a work file",
     testing::rewrite_master_as_a_b,
     "A\r\nB\r\n"},
    {"appended to",
     [](Files& files) {
         const OpenChannel master = files.open_for_appending(1, "PassMast.arc");
         files.append_line(1, "NEW");
     },
     "b\r\na\r\nNEW\r\n"},
};

TEST(MasterRewrite, AMasterFileThatIsALinkIsWrittenThroughIt) {
    for (const LinkedMasterWrite& c : linked_master_writes) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        TempFolder elsewhere;
        elsewhere.put("master", "b\r\na\r\n");
        ::chmod((elsewhere / "master").c_str(), 0640);
        std::filesystem::create_symlink(elsewhere / "master", folder / "PassMast.arc");
        Files files(folder.path());
        const testing::FatalStop stop = testing::fatal_stop([&] { c.write(files); });
        EXPECT_EQ(stop.message, "(no stop)") << stop.cause;
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "PassMast.arc"));
        EXPECT_EQ(elsewhere.get("master"), c.after);
        EXPECT_EQ(elsewhere.mode_of("master"), 0640u);
        EXPECT_EQ(folder.listing(), "PassMast.arc ");
        EXPECT_EQ(elsewhere.listing(), "master ");
    }
}

// The same across file systems, where no rename reaches: the link's file is
// replaced from a copy beside it.
TEST(MasterRewrite, ALinkToAnotherFileSystemIsRewrittenThroughItToo) {
    TempFolder folder;
    const std::filesystem::path shm = "/dev/shm";
    struct stat here, there;
    // The conditions run left to right, so the device numbers are compared only once both stat
    // calls have filled their structures. Equal numbers mean one file system, where this case
    // cannot be set up.
    if (::stat(folder.path().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    // A writable array, because mkdtemp puts the generated name in place of the X's; the path is
    // taken from it only afterwards.
    char pattern[] = "/dev/shm/corvamel-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path elsewhere = pattern;
    testing::write_bytes(elsewhere / "master", "b\r\na\r\n");
    ::chmod((elsewhere / "master").c_str(), 0640);
    std::filesystem::create_symlink(elsewhere / "master", folder / "PassMast.arc");
    Files files(folder.path());
    const FolderLock::Held lock = files.lock_data_files();
    const OpenChannel work = files.open_work_file(1, "Sorted.Tmp");
    files.append_line(1, "A");
    // A rename from the test folder to /dev/shm fails with EXDEV, so the records must be copied
    // over before they can take the name "master".
    files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "PassMast.arc"));
    EXPECT_EQ(testing::read_bytes(elsewhere / "master"), "A\r\n");
    struct stat st;
    ASSERT_EQ(::stat((elsewhere / "master").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permission bits, which can
    // then be compared with 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
    // This folder is not a TempFolder, so the test removes it itself.
    std::filesystem::remove_all(elsewhere);
}

// A work file left behind is never followed or opened: a link there does
// not lead the rewrite into the file it names, a named pipe does not block it.
TEST(MasterRewrite, ALeftOverWorkFileIsReplacedNotFollowed) {
    TempFolder folder;
    TempFolder elsewhere;
    folder.put("PassMast.arc", "b\r\na\r\n");
    elsewhere.put("victim", "KEEP\r\n");
    // Opening "Sorted.Tmp" by its path in the ordinary way would follow this link and empty or
    // extend "victim".
    std::filesystem::create_symlink(elsewhere / "victim", folder / "Sorted.Tmp");
    ASSERT_EQ(::mkfifo((folder / "Passmast.tmp").c_str(), 0600), 0);
    Files files(folder.path());
    {
        const FolderLock::Held lock = files.lock_data_files();
        const OpenChannel work = files.open_work_file(1, "Sorted.Tmp");
        // Checked right after the opening: the link is already replaced by a private file before
        // any record is written.
        EXPECT_FALSE(std::filesystem::is_symlink(folder / "Sorted.Tmp"));
        EXPECT_EQ(folder.mode_of("Sorted.Tmp"), 0600u);
        files.append_line(1, "A");
        files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc");
    }
    EXPECT_EQ(elsewhere.get("victim"), "KEEP\r\n");
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\n");

    // The first hold and its handle ended with the block above, so this is a fresh hold with its
    // own work file.
    const FolderLock::Held lock = files.lock_data_files();

    // Opening a named pipe for writing normally waits until someone reads from it, so a mistake
    // here would show as a test that hangs, not as a failed check.
    const OpenChannel work = files.open_work_file(2, "Passmast.tmp");
    files.append_line(2, "B");
    files.replace_with_work_file(2, "Passmast.tmp", "PassMast.arc");
    EXPECT_EQ(folder.get("PassMast.arc"), "B\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

}  // namespace
}  // namespace corvamel
