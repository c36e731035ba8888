// The folder's lock: holds nest, another process waits for it, a change
// through a linked master file takes the lock of the folder the file is in,
// a folder that cannot be locked is never changed, the temporary copies a
// killed run left are removed when it is taken (and nothing else), a live
// holder's never, and the work files a hold made go with it unless they
// were renamed into place.
#include "files/folder_lock.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "file_test_support.hpp"
#include "files/files.hpp"
#include "support/lock_holder.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

// Whether another process could take the folder's lock right now.
bool free_for_others(const TempFolder& folder) {
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FolderLock, HoldsNestAndTheOutermostGivesItBack) {
    TempFolder folder;
    FolderLock lock(folder.path());
    EXPECT_TRUE(free_for_others(folder));
    {
        const FolderLock::Held outer = lock.hold();
        {
            const FolderLock::Held inner = lock.hold();
            EXPECT_FALSE(free_for_others(folder));
        }
        EXPECT_TRUE(lock.held());
        EXPECT_FALSE(free_for_others(folder)) << "the inner hold kept it for the outer one";
    }
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(free_for_others(folder));
}

// Only the program's own temporary files go, and only those whose maker is
// gone: another tool's files, in the shape the program's once had, stay; so
// does one whose maker holds its lock, another user's, and anything that is
// not a regular file.
TEST(FolderLock, StaleTemporaryCopiesGoWhenTheLockIsTakenAndNothingElse) {
    TempFolder folder;
    for (const char* name : {".Passmast.Old.corvamel-77.a1B2c3", ".PASSMAST.ARC.corvamel-1.abcdef",
                             ".master.txt.corvamel-123.ZZZZZZ"})
        folder.put(name, "SECRET\r\n");
    // Not ours: rsync's, an editor's and a sync tool's, other names, the wrong shape.
    for (const char* name : {".PassMast.arc.lb3pRN", ".perpass.bak.before", ".Selected.dat.2024v1", ".bashrc.abc123",
                             ".Passmast.Old.corvamel.abc123", "Passmast.Old.corvamel-1.abc123", "Sorted.Tmp",
                             "PassMast.arc"})
        folder.put(name, "KEEP\r\n");
    std::filesystem::create_symlink("PassMast.arc", folder / ".Selected.dat.corvamel-5.LINK00");
    std::filesystem::create_directory(folder / ".perpass.bak.corvamel-5.FOLDER");
    // Ours, its maker alive.
    folder.put(".Selected.dat.corvamel-9.LIVE01", "SECRET\r\n");
    const pid_t maker = testing::hold_lock_in_child(folder / ".Selected.dat.corvamel-9.LIVE01");
    // Ours in shape, another user's.
    folder.put(".PerPass.dat.corvamel-8.OTHER1", "THEIRS\r\n");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((folder / ".PerPass.dat.corvamel-8.OTHER1").c_str(), 65534, 65534), 0);
    }

    Files files(folder.path());
    EXPECT_EQ(files.count_records("PassMast.arc"), 1) << "reading takes no lock";
    EXPECT_TRUE(folder.has(".PASSMAST.ARC.corvamel-1.abcdef"));
    {
        const FolderLock::Held held = files.lock_data_files();
    }
    kill(maker, SIGKILL);
    waitpid(maker, nullptr, 0);
    EXPECT_EQ(folder.listing(),
              std::string(".PassMast.arc.lb3pRN .Passmast.Old.corvamel.abc123 ") +
                  (root ? ".PerPass.dat.corvamel-8.OTHER1 " : "") +
                  ".Selected.dat.2024v1 .Selected.dat.corvamel-5.LINK00 "
                  ".Selected.dat.corvamel-9.LIVE01 .bashrc.abc123 .perpass.bak.before .perpass.bak.corvamel-5.FOLDER "
                  "PassMast.arc Passmast.Old.corvamel-1.abc123 Sorted.Tmp ");
    // Its maker gone, the next lock takes it.
    {
        const FolderLock::Held held = files.lock_data_files();
    }
    EXPECT_FALSE(folder.has(".Selected.dat.corvamel-9.LIVE01"));
}

// A master file linked from two folders: a change in either is made under
// the lock of the folder the file is in, as well as its own.
TEST(FolderLock, AChangeTakesTheLockOfTheFolderTheMasterFileIsIn) {
    TempFolder a, b, origin;
    origin.put("PassMast.arc", "A\r\n");
    std::filesystem::create_symlink(origin / "PassMast.arc", a / "PassMast.arc");
    std::filesystem::create_symlink(origin / "PassMast.arc", b / "Passmast.arc");
    Files in_a(a.path());
    {
        const FolderLock::Held held = in_a.lock_data_files();
        EXPECT_FALSE(free_for_others(a));
        EXPECT_FALSE(free_for_others(origin));
        EXPECT_TRUE(free_for_others(b));
    }
    EXPECT_TRUE(free_for_others(origin));
    // The other folder's copy waits for it.
    const pid_t child = fork();
    if (child == 0) {
        Files in_b(b.path());
        const FolderLock::Held held = in_b.lock_data_files();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    {
        const FolderLock::Held held = in_a.lock_data_files();
        EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << "it waited";
    }
    waitpid(child, nullptr, 0);
    // A folder named twice (the master file's link into its own folder, a
    // second path) is locked once: no wait for itself.
    std::filesystem::remove(a / "PassMast.arc");
    a.put("real.arc", "A\r\n");
    std::filesystem::create_symlink("real.arc", a / "PassMast.arc");
    FolderLock lock(a.path());
    {
        const FolderLock::Held held = lock.hold(a.path() / "." / ".");
        EXPECT_FALSE(free_for_others(a));
    }
    std::filesystem::remove(a / "PassMast.arc");
    const auto again = std::chrono::steady_clock::now();
    {
        const FolderLock::Held outer = lock.hold();
        const FolderLock::Held inner = lock.hold(a.path() / ".");
        EXPECT_FALSE(free_for_others(a));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(1)) << "it waited for itself";
}

// A link to the master file that the file's owner did not make is not
// written through, so its folder is not locked either.
TEST(FolderLock, AMasterLinkOfSomeoneElsesLocksNothingWhereItPoints) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a link of another user's";
    TempFolder folder, origin;
    origin.put("master", "A\r\n");
    std::filesystem::create_symlink(origin / "master", folder / "PassMast.arc");
    ASSERT_EQ(::lchown((folder / "PassMast.arc").c_str(), 65534, 65534), 0);
    Files files(folder.path());
    const FolderLock::Held held = files.lock_data_files();
    EXPECT_FALSE(free_for_others(folder));
    EXPECT_TRUE(free_for_others(origin));
}

// No lock, no change: a folder that cannot be opened stops the hold with
// "Path/File access error" and says why.
TEST(FolderLock, AFolderThatCannotBeLockedIsNeverChanged) {
    TempFolder folder;
    Files files(folder / "gone");
    const testing::FatalStop stop = testing::fatal_stop([&] { const FolderLock::Held held = files.lock_data_files(); });
    EXPECT_EQ(stop.message, "Path/File access error");
    EXPECT_NE(stop.cause.find("cannot be opened for reading: No such file or directory"), std::string::npos) << stop.cause;
    EXPECT_NE(stop.cause.find("nothing was changed"), std::string::npos) << stop.cause;
    EXPECT_EQ(testing::fatal_message([&] {
                  OpenChannel selection = files.open_for_writing(1, "Selected.dat");
              }),
              "Path/File access error");
}

// A copy that holds the lock keeps its temporary file: the other one waits,
// and takes the lock only once the holder has removed it and let go.
TEST(FolderLock, ALiveHoldersTemporaryFileIsNeverTakenForStale) {
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderLock lock(folder.path());
        bool kept = false;
        {
            const FolderLock::Held held = lock.hold();
            testing::write_bytes(folder / ".Selected.dat.corvamel-1.LIVE01", "\"PICK\"\r\n");
            [[maybe_unused]] const ssize_t n = write(ready[1], "x", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kept = std::filesystem::exists(folder / ".Selected.dat.corvamel-1.LIVE01");
            std::filesystem::rename(folder / ".Selected.dat.corvamel-1.LIVE01", folder / "Selected.dat");
        }
        _exit(kept ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    FolderLock lock(folder.path());
    const auto start = std::chrono::steady_clock::now();
    {
        const FolderLock::Held held = lock.hold();
        EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "it waited";
        EXPECT_EQ(folder.get("Selected.dat"), "\"PICK\"\r\n");
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holder's temporary file was removed";
    close(ready[0]);
    close(ready[1]);
}

TEST(FolderLock, AWorkFileGoesWithTheHoldUnlessItWasKept) {
    TempFolder folder;
    FolderLock lock(folder.path());
    {
        const FolderLock::Held held = lock.hold();
        folder.put("Sorted.Tmp", "A\r\n");
        folder.put("Passmast.tmp", "B\r\n");
        lock.remove_at_release(folder / "Sorted.Tmp");
        lock.remove_at_release(folder / "Passmast.tmp");
        lock.keep(folder / "Passmast.tmp");
        {
            const FolderLock::Held inner = lock.hold();
        }
        EXPECT_TRUE(folder.has("Sorted.Tmp")) << "only the outermost hold removes it";
    }
    EXPECT_EQ(folder.listing(), "Passmast.tmp ");
}

}  // namespace
}  // namespace corvamel
