// The folder's lock: holds nest, another process waits for it, the
// temporary copies a killed run left are removed when it is taken (and
// nothing else), a live holder's never, and the work files a hold made go
// with it unless they were renamed into place.
#include "files/folder_lock.hpp"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "file_test_support.hpp"
#include "files/files.hpp"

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

TEST(FolderLock, StaleTemporaryCopiesGoWhenTheLockIsTakenAndNothingElse) {
    TempFolder folder;
    // The hidden files of a replace, of every data file, in any letter case.
    for (const char* name : {".Passmast.Old.a1B2c3", ".Selected.dat.ZZZZZZ", ".perpass.bak.q0w9e8", ".PASSMAST.ARC.abcdef",
                             ".PerPass.dat.123456"})
        folder.put(name, "SECRET\r\n");
    // Not ours: other names, the wrong shape, or not a regular file.
    for (const char* name : {".bashrc.abc123", ".Passmast.Old.abc12", ".Passmast.Old.abc1234", "Passmast.Old.abc123",
                             ".Passmast.Old.ab-123", "Sorted.Tmp", "PassMast.arc"})
        folder.put(name, "KEEP\r\n");
    std::filesystem::create_symlink("PassMast.arc", folder / ".Selected.dat.LINK00");
    std::filesystem::create_directory(folder / ".perpass.bak.FOLDER");
    Files files(folder.path());
    EXPECT_EQ(files.count_records("PassMast.arc"), 1) << "reading takes no lock";
    EXPECT_TRUE(folder.has(".Selected.dat.ZZZZZZ"));
    {
        const FolderLock::Held held = files.lock_data_files();
    }
    EXPECT_EQ(folder.listing(),
              ".Passmast.Old.ab-123 .Passmast.Old.abc12 .Passmast.Old.abc1234 .Selected.dat.LINK00 .bashrc.abc123 "
              ".perpass.bak.FOLDER PassMast.arc Passmast.Old.abc123 Sorted.Tmp ");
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
            testing::write_bytes(folder / ".Selected.dat.LIVE01", "\"PICK\"\r\n");
            [[maybe_unused]] const ssize_t n = write(ready[1], "x", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kept = std::filesystem::exists(folder / ".Selected.dat.LIVE01");
            std::filesystem::rename(folder / ".Selected.dat.LIVE01", folder / "Selected.dat");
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
