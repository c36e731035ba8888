// SORT: the records upper-cased in ascending order, kept whole, the screens
// of the run with the elapsed time, and the rewrite of the master file.
#include "maintenance/sort_master_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "maintenance_screens.hpp"
#include "support/file_size_limit.hpp"

namespace corvamel::testing {
namespace {

// Runs the sort on a master file put into the test's folder and checks the bytes written back, the
// folder listing and the screen rows. The sort asks nothing, so a test only prepares files, clock
// readings or a size limit before calling sort(). Rows depend on the moment of looking: a finished
// run has scrolled up by one, so a text drawn on row 21 is found on row 20 of the last screen,
// while working frames and stopped runs show it where it was drawn.
class SortMasterFile : public MaintenanceScreens {
protected:
    void sort() { sort_master_file(console, files); }
};

TEST_F(SortMasterFile, WritesTheRecordsUpperCasedInAscendingOrder) {
    struct Case {
        const char* what;
        std::string master;
        std::string sorted;
    };
    // Order goes by unsigned character code with the shorter record padded with blanks: a tab (9)
    // is below the blank (32), so "ABC\t" comes before "ABC", while "!" (33) puts "ABC!" after it.
    // The literals with codes above 127 are split, as in "\x81" "ber", because a hex escape takes
    // in every hex digit that follows and would swallow the b and the e.
    const Case cases[] = {
        {"an empty file stays empty", "", ""},
        {"lower case comes back upper case", "pear\r\nfig\r\n", "FIG\r\nPEAR\r\n"},
        {"duplicates side by side", "b\r\nA\r\nB\r\na\r\nb\r\n", "A\r\nA\r\nB\r\nB\r\nB\r\n"},
        {"empty and blank lines first, as empty lines", "X\r\n\r\n   \r\n!\r\n", "\r\n\r\n!\r\nX\r\n"},
        {"a prefix before its longer form", "ABCD\r\nABC!\r\nABC\r\n", "ABC\r\nABC!\r\nABCD\r\n"},
        {"a character below the blank before the prefix", "ABC\r\nABC\t\r\n", "ABC\t\r\nABC\r\n"},
        {"mixed case in ascending order", "cherry\r\napple\r\nBanana\r\n", "APPLE\r\nBANANA\r\nCHERRY\r\n"},
        {"records kept whole", "zz,top\r\n\"quoted\r\n12345678901234567890\r\n12345678901234567\r\n1234567890123456\r\n",
         "\"QUOTED\r\n1234567890123456\r\n12345678901234567\r\n12345678901234567890\r\nZZ,TOP\r\n"},
        {"longer records compare on every character", "ABCDEFGHIJKLMNOPz\r\nABCDEFGHIJKLMNOPa\r\n",
         "ABCDEFGHIJKLMNOPA\r\nABCDEFGHIJKLMNOPZ\r\n"},
        {"past the 16th character too, codes above 127 after the letters",
         "ABCDEFGHIJKLMNOP\x9a\r\nABCDEFGHIJKLMNOPz\r\n", "ABCDEFGHIJKLMNOPZ\r\nABCDEFGHIJKLMNOP\x9a\r\n"},
        {"trimmed, inner blanks kept", "  two words  \r\n a\r\n", "A\r\nTWO WORDS\r\n"},
        {"a last line without its line end", "b\r\na", "A\r\nB\r\n"},
        {"a lone line feed stays inside its record", "b\nx\r\na\r\n", "A\r\nB\nX\r\n"},
        {"accented letters of code page 850 upper-cased", "\x81" "ber\r\n\x84" "a\r\n", "\x8e" "A\r\n\x9a" "BER\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.put("PassMast.arc", c.master);
        backend.type("");
        sort();
        EXPECT_EQ(folder.get("PassMast.arc"), c.sorted);
        EXPECT_EQ(folder.listing(), "PassMast.arc ");
    }
}

TEST_F(SortMasterFile, ShowsEachStepAndPausesFourSeconds) {
    folder.put("PassMast.arc", "b\r\na\r\n");
    console.define_soft_key(4, "Sort\r");
    console.show_soft_keys(true);
    // Two equal readings make the elapsed time exactly 0. Once both are used up the fake clock
    // answers again, and that is the one the pause is measured on below.
    backend.readings = {500.0, 500.0};
    sort();
    // "Renaming Files..." on row 24 ends with a line end, which scrolls the
    // text area up by one row.
    const std::string screen = last_screen();
    EXPECT_EQ(line_of(screen, 19), " Loading Sort Array ...");
    EXPECT_EQ(line_of(screen, 20), " Sorting");
    EXPECT_EQ(line_of(screen, 21), " Sort Complete");
    EXPECT_EQ(line_of(screen, 22), " Elapsed Sort Time:  0 Seconds");
    EXPECT_EQ(line_of(screen, 23), " Renaming Files...");
    EXPECT_EQ(line_of(screen, 25), "") << "the key line is hidden";
    for (int row = 1; row <= 18; ++row) EXPECT_EQ(line_of(screen, row), "") << row;
    EXPECT_EQ(backend.screens().size(), 1u) << "nothing waits before the pause";
    // 73 / 18.2065 is about 4.01; one step less, 72, would give 3.95 and fail.
    EXPECT_NEAR(backend.monotonic_seconds(), 73 / 18.2065, 0.01);
}

TEST_F(SortMasterFile, ElapsedTimeInSecondsUpToAMinuteThenInMinutesAndSeconds) {
    struct Case {
        double elapsed;
        std::string row;
    };
    // Hundredths are rounded, not cut: 59.996 shows as 60, where cutting would give 59.99. Exactly
    // 60 is still written in seconds; minutes begin above it, so 60.5 becomes 1 minute and .5
    // seconds.
    const Case cases[] = {
        {0.0, " Elapsed Sort Time:  0 Seconds"},
        {0.25, " Elapsed Sort Time:  .25 Seconds"},
        // The clock is read in hundredths of a second.
        {0.004, " Elapsed Sort Time:  0 Seconds"},
        {0.123, " Elapsed Sort Time:  .12 Seconds"},
        {59.996, " Elapsed Sort Time:  60 Seconds"},
        {60.0, " Elapsed Sort Time:  60 Seconds"},
        {60.5, " Elapsed Sort Time:  1 Minutes,  .5 Seconds"},
        {119.6, " Elapsed Sort Time:  1 Minutes,  59.6 Seconds"},
        {180.0, " Elapsed Sort Time:  3 Minutes,  0 Seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        folder.put("PassMast.arc", "b\r\na\r\n");
        // The clock reads just before and just after the sort; a start well
        // past zero shows that the difference is what counts.
        backend.readings = {86395.5, 86395.5 + c.elapsed};
        sort();
        EXPECT_EQ(line_of(last_screen(), 22), c.row);
        // An empty queue proves that both readings were taken from it, so the row above rests on
        // them and not on the fake clock.
        EXPECT_TRUE(backend.readings.empty());
    }
}

TEST_F(SortMasterFile, LeftOverWorkFileNeverReachesTheMasterFile) {
    folder.put("PassMast.arc", "b\r\na\r\n");
    // The old content is longer than the new result, so a work file overwritten without being
    // emptied would leave stale bytes at its end.
    folder.put("Sorted.Tmp", "STALE1\r\nSTALE2\r\n\x1a");
    sort();
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\nB\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

TEST_F(SortMasterFile, KeepsTheMasterFilesNameAndMode) {
    // The file is found under another spelling of its name, and that spelling must survive. A
    // master file replaced by a new one with the usual name or a default mode would fail the
    // checks below.
    folder.put("passmast.ARC", "b\r\na\r\n");
    ::chmod((folder / "passmast.ARC").c_str(), 0640);
    sort();
    EXPECT_EQ(folder.listing(), "passmast.ARC ");
    EXPECT_EQ(folder.get("passmast.ARC"), "A\r\nB\r\n");
    EXPECT_EQ(folder.mode_of("passmast.ARC"), 0640u);
}

TEST_F(SortMasterFile, ReadOnlyMasterFileStopsAndStaysAsItWas) {
    folder.put("PassMast.arc", "b\r\na\r\n");
    ::chmod((folder / "PassMast.arc").c_str(), 0444);
    // The records are out of order on purpose: had the rewrite gone through, the file would read
    // A, B.
    EXPECT_EQ(fatal_message([&] { sort(); }), "Path/File access error");
    EXPECT_EQ(folder.get("PassMast.arc"), "b\r\na\r\n");
    EXPECT_EQ(folder.mode_of("PassMast.arc"), 0444u);
}

TEST_F(SortMasterFile, FullDiskStopsWhenTheWorkFileIsClosedBeforeTheTimeIsShown) {
    folder.put("PassMast.arc", "pear\r\nfig\r\n");
    {
        // The sorted text, FIG and PEAR with their line ends, takes 5 + 6 = 11 bytes and cannot
        // fit under the limit. The inner block ends the limit before the screen and the master
        // file are examined.
        FileSizeLimit limit(5);
        EXPECT_EQ(fatal_message([&] { sort(); }), "Disk full");
    }
    const std::string screen = screen_text(console.screen());
    // The run stopped before the line end that scrolls the screen, so this text is one row lower
    // than after a complete run.
    EXPECT_EQ(line_of(screen, 22), " Sort Complete");
    EXPECT_EQ(line_of(screen, 23), "") << "no elapsed time after a failed write";
    EXPECT_EQ(line_of(screen, 24), "");
    EXPECT_EQ(folder.get("PassMast.arc"), "pear\r\nfig\r\n");
}

TEST_F(SortMasterFile, MissingOrOverlongMasterFileStopsBeforeAnythingIsDrawn) {
    // Something has to be on the screen beforehand, or a run that cleared it before failing would
    // go unnoticed.
    console.move_to(16, 19);
    console.write_text("    Option (1-7) :");
    const std::string before = screen_text(console.screen());

    EXPECT_EQ(fatal_message([&] { sort(); }), "File not found");
    EXPECT_EQ(screen_text(console.screen()), before);

    std::string overlong;
    for (int i = 0; i < 32768; ++i) overlong += "A\r\n";
    folder.put("PassMast.arc", overlong);
    EXPECT_EQ(fatal_message([&] { sort(); }), "Overflow");
    EXPECT_EQ(screen_text(console.screen()), before);
    EXPECT_EQ(folder.get("PassMast.arc"), overlong);
    // The stop also comes before a work file is made.
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

// 3,000 records in descending order: the first pass at gap 1,500 exchanges
// every pair, so the progress line is due during the very first pass.
std::string descending_records(int count) {
    std::string bytes;
    char record[16];
    // The zero padding makes text order equal number order, up to 99,999. Each record is 8
    // characters, which with the closing zero fits the buffer of 16.
    for (int i = count - 1; i >= 0; --i) {
        std::snprintf(record, sizeof record, "R%05d\r\n", i);
        bytes += record;
    }
    return bytes;
}

TEST_F(SortMasterFile, ProgressLineIsShownWhileTheSortRuns) {
    folder.put("PassMast.arc", descending_records(3000));
    sort();

    std::vector<int> gaps;
    for (const std::string& frame : backend.working_frames) {
        const std::string row = line_of(frame, 21);
        // Searching backwards from position 0 can match only at the start of the row, so this
        // skips frames whose row 21 holds something else.
        if (row.rfind(" Sorting Gap: ", 0) != 0) continue;
        EXPECT_EQ(line_of(frame, 22), "") << "shown before the sort completes";
        // The prefix is 14 characters long; what remains starts with a blank, which stoi skips.
        gaps.push_back(std::stoi(row.substr(14)));
    }
    // Asserted, not just expected, because front() and back() below need at least one entry.
    ASSERT_FALSE(gaps.empty());
    EXPECT_EQ(gaps.front(), 1500);
    // Read from the back the gaps must not fall, so the same gap may appear in several passes.
    EXPECT_TRUE(std::is_sorted(gaps.rbegin(), gaps.rend())) << "the gap only shrinks";
    // These are the halvings of 3000 without fractions: 375 / 2 gives 187, and 187 / 2 gives 93.
    for (int gap : gaps) EXPECT_TRUE(gap == 1500 || gap == 750 || gap == 375 || gap == 187 || gap == 93 ||
                                     gap == 46 || gap == 23 || gap == 11 || gap == 5 || gap == 2 || gap == 1)
        << gap;

    // The last progress line stays, written over "Sorting " on the same row.
    const std::string last = line_of(last_screen(), 20);
    EXPECT_EQ(last, " Sorting Gap:  " + std::to_string(gaps.back()));

    std::string sorted;
    for (int i = 0; i < 3000; ++i) {
        char record[16];
        std::snprintf(record, sizeof record, "R%05d\r\n", i);
        sorted += record;
    }
    EXPECT_EQ(folder.get("PassMast.arc"), sorted);
}

TEST_F(SortMasterFile, NoProgressLineWhenFewRecordsMove) {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) bytes.append(1, 'R').append(std::to_string(10000 + i)).append("\r\n");
    folder.put("PassMast.arc", bytes);
    sort();
    EXPECT_EQ(line_of(last_screen(), 20), " Sorting");
    EXPECT_EQ(folder.get("PassMast.arc"), bytes);
}

}  // namespace
}  // namespace corvamel::testing
