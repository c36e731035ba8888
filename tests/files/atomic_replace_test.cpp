// The one replace every writer goes through: the target holds its old bytes
// or all of the new ones, keeps its mode, and no temporary file stays
// behind, whether the replace is committed, dropped or fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "file_test_support.hpp"
#include "files/atomic_replace.hpp"
#include "support/file_size_limit.hpp"
#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

// Drives three ways of putting a file in place: a ReplacementFile filled by write and then
// committed, a finished work file moved by move_into_place, and a copy from an open descriptor by
// replace_with_copy. A ReplacementFile is given the target's path and mode at the start, reports a
// failed start through error(), and changes the target only in commit. A result of 0 means
// success. The tests share no state: each works in a TempFolder of its own and then compares the
// target's bytes and the folder's listing.
TEST(AtomicReplace, CommitReplacesTheBytesAndKeepsTheTargetsMode) {
    TempFolder folder;
    folder.put("Selected.dat", "\"OLD\"\r\n");
    ::chmod((folder / "Selected.dat").c_str(), 0640);
    ReplacementFile replacement(folder / "Selected.dat", 0640);
    ASSERT_EQ(replacement.error(), 0);
    // Fresh, private and not handed to children while it is written.
    struct stat st;
    ASSERT_EQ(::fstat(replacement.fd(), &st), 0);
    // The file starts at 0600 although 0640 was asked for, so the wanted mode has to arrive with
    // the commit. The mask 07777 drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_NE(::fcntl(replacement.fd(), F_GETFD) & FD_CLOEXEC, 0);
    ASSERT_EQ(replacement.write("\"NEW\"\r\n"), 0);
    EXPECT_EQ(folder.get("Selected.dat"), "\"OLD\"\r\n");  // nothing shows before the commit

    ASSERT_EQ(replacement.commit(), 0);
    EXPECT_EQ(folder.get("Selected.dat"), "\"NEW\"\r\n");
    EXPECT_EQ(folder.mode_of("Selected.dat"), 0640u);
    // Each name in a listing is followed by a space, so this text means exactly one entry.
    EXPECT_EQ(folder.listing(), "Selected.dat ");
}

TEST(AtomicReplace, ANewTargetIsCreatedWithTheGivenMode) {
    TempFolder folder;
    ReplacementFile replacement(folder / "Selected.dat", 0600);
    ASSERT_EQ(replacement.write("\"A\"\r\n"), 0);
    ASSERT_EQ(replacement.commit(), 0);
    EXPECT_EQ(folder.get("Selected.dat"), "\"A\"\r\n");
    EXPECT_EQ(folder.mode_of("Selected.dat"), 0600u);
    EXPECT_EQ(folder.listing(), "Selected.dat ");
}

TEST(AtomicReplace, ADroppedOrDiscardedReplacementLeavesTheTargetAndNoTemporaryFile) {
    TempFolder folder;
    folder.put("PassMast.arc", "OLD\r\n");
    {
        // The block ends without a commit, so the destructor alone has to clear up before the
        // checks below.
        ReplacementFile dropped(folder / "PassMast.arc", 0600);
        ASSERT_EQ(dropped.write("NEW\r\n"), 0);
    }
    EXPECT_EQ(folder.get("PassMast.arc"), "OLD\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");

    ReplacementFile discarded(folder / "PassMast.arc", 0600);
    ASSERT_EQ(discarded.write("NEW\r\n"), 0);
    discarded.discard();
    // The object is still alive here, so these checks see the work of discard() and not that of
    // the destructor.
    EXPECT_EQ(folder.get("PassMast.arc"), "OLD\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

TEST(AtomicReplace, AFailedWriteLeavesTheOldBytes) {
    TempFolder folder;
    folder.put("PassMast.arc", "OLD\r\n");
    // By default SIGXFSZ ends a process that writes past its file size limit. Ignored, it lets the
    // write fail with EFBIG, which the test can compare.
    const SignalIgnored past_the_limit(SIGXFSZ);
    {
        ReplacementFile replacement(folder / "PassMast.arc", 0600);
        const testing::FileSizeLimit limit(4096);
        // At most 4096 of the 10000 bytes fit under the limit, so the temporary file may already
        // hold a part when the error comes back.
        EXPECT_EQ(replacement.write(std::string(10000, 'x')), EFBIG);
    }
    EXPECT_EQ(folder.get("PassMast.arc"), "OLD\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

TEST(AtomicReplace, AFailedRenameLeavesTheTargetAndRemovesTheTemporaryFile) {
    TempFolder folder;
    // A folder with something in it cannot be renamed over.
    std::filesystem::create_directory(folder / "Selected.dat");
    folder.put("Selected.dat/inside", "x");
    ReplacementFile replacement(folder / "Selected.dat", 0600);
    ASSERT_EQ(replacement.write("\"NEW\"\r\n"), 0);
    EXPECT_NE(replacement.commit(), 0);
    EXPECT_EQ(folder.get("Selected.dat/inside"), "x");
    // The replacement has not been destroyed yet, so the failed commit itself must have removed
    // the temporary file.
    EXPECT_EQ(folder.listing(), "Selected.dat ");
}

TEST(AtomicReplace, ATargetInAFolderThatIsMissingIsNotStarted) {
    TempFolder folder;
    ReplacementFile replacement(folder / "missing" / "Selected.dat", 0600);
    EXPECT_EQ(replacement.error(), ENOENT);
    EXPECT_EQ(folder.listing(), "");
}

TEST(AtomicReplace, MoveIntoPlaceGivesTheModeAndLeavesTheWorkFileOnFailure) {
    TempFolder folder;
    folder.put("PassMast.arc", "OLD\r\n");
    ::chmod((folder / "PassMast.arc").c_str(), 0640);
    folder.put("Sorted.Tmp", "NEW\r\n");
    // The descriptor and the first path name the same work file, and a descriptor opened only for
    // reading is enough. The temporary UniqueFd hands its ownership to the call.
    EXPECT_EQ(move_into_place(UniqueFd(::open((folder / "Sorted.Tmp").c_str(), O_RDONLY)), folder / "Sorted.Tmp",
                              folder / "PassMast.arc", 0640),
              0);
    EXPECT_EQ(folder.get("PassMast.arc"), "NEW\r\n");
    EXPECT_EQ(folder.mode_of("PassMast.arc"), 0640u);
    EXPECT_EQ(folder.listing(), "PassMast.arc ");

    folder.put("Sorted.Tmp", "NEWER\r\n");
    // The target's folder does not exist, so the move must fail. The finished work file has to
    // survive that, because it holds the only copy of the new bytes.
    EXPECT_NE(move_into_place(UniqueFd(::open((folder / "Sorted.Tmp").c_str(), O_RDONLY)), folder / "Sorted.Tmp",
                              folder / "missing" / "PassMast.arc", 0600),
              0);
    EXPECT_EQ(folder.get("Sorted.Tmp"), "NEWER\r\n");
    EXPECT_EQ(folder.get("PassMast.arc"), "NEW\r\n");
}

TEST(AtomicReplace, CopyTakesEveryByteAndTellsAReadingFailureApart) {
    TempFolder folder;
    std::string bytes;
    // The numbers 0 to 29999 have 138890 digits together, and each line adds 6 more bytes, so the
    // source is 318890 bytes long. A copy that stopped after one small block would show.
    for (int i = 0; i < 30000; ++i) bytes += "LINE" + std::to_string(i) + "\r\n";
    folder.put("source", bytes);
    folder.put("Passmast.bak", "OLD\r\n");
    {
        const UniqueFd source(::open((folder / "source").c_str(), O_RDONLY));
        const CopyOutcome outcome = replace_with_copy(source.get(), folder / "Passmast.bak", 0600);
        EXPECT_EQ(outcome.error, 0);
    }
    EXPECT_EQ(folder.get("Passmast.bak"), bytes);

    // A folder opens for reading but gives no bytes.
    const UniqueFd unreadable(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY));
    // Reading from a folder's descriptor fails with EISDIR. reading_failed marks the error as the
    // source's, since the number alone does not say which side failed.
    const CopyOutcome outcome = replace_with_copy(unreadable.get(), folder / "Passmast.bak", 0600);
    EXPECT_EQ(outcome.error, EISDIR);
    EXPECT_TRUE(outcome.reading_failed);
    EXPECT_EQ(folder.get("Passmast.bak"), bytes);
    EXPECT_EQ(folder.listing(), "Passmast.bak source ");
}

}  // namespace
}  // namespace corvamel
