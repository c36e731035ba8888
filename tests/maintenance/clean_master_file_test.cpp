// CLEAN: which lines go, what the others look like afterwards, the answers
// to "Continue (Y/N): ", the progress dots and the rewrite of the master file.
#include "maintenance/clean_master_file.hpp"

#include <sys/stat.h>

#include "maintenance_screens.hpp"

namespace corvamel::testing {

namespace {

// Runs the cleaning on a folder of its own with typed keys, then compares the bytes of the master
// file, the folder listing and single screen rows with expected values. Each test puts
// PassMast.arc in place first; clean() queues the keys before it starts the run, because the
// prompt reads them while the run is under way. Console, back end and files belong to the fixture
// and last for one whole test, so a loop over cases keeps using the same clock and the same list
// of screens.
const std::string explanation[] = {
    at_column(22, "** Clean Up Master File **"),
    at_column(10, "This Proceedure Will Remove all"),
    at_column(10, "Blank Records, 0's, and all Other"),
    at_column(10, "Garbage that may have Collected"),
    at_column(10, "in the Master File."),
};
const std::string no_bad_records = at_column(10, "No Bad Records Were Found");

class CleanMasterFile : public MaintenanceScreens {
protected:
    void clean(const std::string& keys) {
        backend.type(keys);
        clean_master_file(console, files);
    }
};

TEST_F(CleanMasterFile, RemovesEmptyLinesAndLoneZerosAndTrimsTheRest) {
    struct Line {
        std::string stored;
        const char* kept;  // nullptr: removed
    };
    // A line is bad when nothing, or a single 0, is left once the outer blanks are gone: "  0  "
    // goes, while "00", "0 0" and "-0" stay. A tab is not trimmed like a blank, so "\t" counts as
    // a record.
    const Line table[] = {
        {"", nullptr},
        {"     ", nullptr},
        {"0", nullptr},
        {"  0  ", nullptr},
        {"0 ", nullptr},
        {std::string("\0\0\0", 3), nullptr},  // bytes 0 are dropped by the reader
        {"00", "00"},
        {"0x", "0x"},
        {"O", "O"},
        {"0 0", "0 0"},
        {"\t", "\t"},
        {"-0", "-0"},
        {"  Mixed Case  ", "Mixed Case"},
        {"lower", "lower"},
        {"\"quoted,comma\"", "\"quoted,comma\""},
    };
    std::string master;
    std::string cleaned;
    // Input and expected output grow from the same table, so the order of the kept lines is
    // checked too. Six entries have no kept text, which gives the 6 expected on row 16.
    for (const Line& line : table) {
        master += line.stored + "\r\n";
        if (line.kept) cleaned += std::string(line.kept) + "\r\n";
    }
    folder.put("PassMast.arc", master);
    clean("y<enter>");

    EXPECT_EQ(folder.get("PassMast.arc"), cleaned);
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
    const std::string screen = last_screen();
    // The title stands on row 1 and the other four texts on rows 6 to 9: i = 1 gives 5 + 1 = 6.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(line_of(screen, i == 0 ? 1 : 5 + i), explanation[i]);
    EXPECT_EQ(line_of(screen, 11), at_column(10, "Continue (Y/N): ? y"));
    EXPECT_EQ(line_of(screen, 14), at_column(10, "Cleaning up File"));
    EXPECT_EQ(line_of(screen, 16), at_column(10, " 6  Bad Records Removed"));
    // 36 / 18.2065 is about 1.977, so a pause of exactly 2.0 would miss the tolerance of 0.01.
    EXPECT_NEAR(backend.monotonic_seconds(), 36 / 18.2065, 0.01) << "a pause of 2 seconds";
}

TEST_F(CleanMasterFile, AnswersToContinue) {
    const std::string master = "keep\r\n\r\n0\r\n";
    struct Case {
        std::string keys;
        bool cleans;
        std::string result;  // row 16; empty for none
    };
    // Blanks around the y and its case do not matter, but "yes" is not taken as y. A refused
    // answer other than N still ends with the "No Bad Records" line, though the file holds two bad
    // lines.
    const Case cases[] = {
        {"y<enter>", true, at_column(10, " 2  Bad Records Removed")},
        {"Y<enter>", true, at_column(10, " 2  Bad Records Removed")},
        {"   y   <enter>", true, at_column(10, " 2  Bad Records Removed")},
        {"<enter>", false, no_bad_records},
        {"yes<enter>", false, no_bad_records},
        {"x<enter>", false, no_bad_records},
        {"N<enter>", false, ""},
        {"n<enter>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        folder.put("PassMast.arc", master);
        // The clock runs on from case to case, so only the difference belongs to this run.
        const double before = backend.monotonic_seconds();
        clean(c.keys);
        EXPECT_EQ(folder.get("PassMast.arc"), c.cleans ? "keep\r\n" : master);
        EXPECT_EQ(folder.listing(), "PassMast.arc ") << "no work file made";
        const std::string screen = backend.screens().back();
        EXPECT_EQ(line_of(screen, 16), c.result);
        EXPECT_EQ(line_of(screen, 14), c.cleans ? at_column(10, "Cleaning up File") : "");
        // N returns at once; every other answer shows its result for 2 seconds.
        EXPECT_NEAR(backend.monotonic_seconds() - before, c.result.empty() ? 0.0 : 36 / 18.2065, 0.01);
    }
}

TEST_F(CleanMasterFile, EmptyMasterFileAndOneWithoutBadLines) {
    for (const std::string& master : {std::string(), std::string("A\r\nb\r\n")}) {
        folder.put("PassMast.arc", master);
        clean("y<enter>");
        EXPECT_EQ(folder.get("PassMast.arc"), master);
        // A count of zero is worded as a sentence. The same text follows a refused answer, so row
        // 16 alone does not tell whether the file was read.
        EXPECT_EQ(line_of(last_screen(), 16), no_bad_records);
    }
}

TEST_F(CleanMasterFile, LeftOverWorkFileIsEmptiedFirst) {
    folder.put("PassMast.arc", "A\r\n\r\nB\r\n");
    // The name differs in case from the master file's, and the work file is still found and gone
    // afterwards. Lines added behind the old content would bring STALE1 into the master file.
    folder.put("passmast.TMP", "STALE1\r\nSTALE2\r\n");
    clean("y<enter>");
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\nB\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

TEST_F(CleanMasterFile, ADotForEveryThousandLinesPastTheFirstThousand) {
    struct Case {
        int lines;
        std::string dots;
    };
    for (const Case& c : {Case{999, ""}, Case{1000, ""}, Case{1001, "."}, Case{2000, "."}, Case{2001, ".."},
                          Case{5500, "....."}}) {
        SCOPED_TRACE(c.lines);
        std::string master;
        for (int i = 0; i < c.lines; ++i) master.append(1, 'P').append(std::to_string(i)).append("\r\n");
        folder.put("PassMast.arc", master);
        clean("y<enter>");
        // The screen text drops the blank at the end of a row.
        EXPECT_EQ(line_of(last_screen(), 14),
                  at_column(10, c.dots.empty() ? "Cleaning up File" : "Cleaning up File " + c.dots));
        EXPECT_EQ(folder.get("PassMast.arc"), master);
    }
}

TEST_F(CleanMasterFile, LeavesTheKeyLineAsTheMenuLeftIt) {
    console.define_soft_key(4, "Sort\r");
    console.show_soft_keys(true);
    const std::string key_line = line_of(screen_text(console.screen()), 25);
    ASSERT_NE(key_line, "");
    folder.put("PassMast.arc", "A\r\n");
    clean("y<enter>");
    for (const std::string& screen : backend.screens()) EXPECT_EQ(line_of(screen, 25), key_line);
    console.clear_screen();
    EXPECT_EQ(line_of(screen_text(console.screen()), 25), key_line) << "the key line stays on";
}

TEST_F(CleanMasterFile, FailuresLeaveTheMasterFileAsItWas) {
    // Missing: the stop comes at the opening, with the screen as it was.
    EXPECT_EQ(fatal_message([&] { clean("y<enter>"); }), "File not found");
    EXPECT_EQ(line_of(screen_text(console.screen()), 14), at_column(10, "Cleaning up File"));

    // Read-only: the stop comes at the rewrite; the work file stays behind
    // and is emptied by the next run.
    folder.put("PassMast.arc", "A\r\n0\r\n");
    ::chmod((folder / "PassMast.arc").c_str(), 0444);
    EXPECT_EQ(fatal_message([&] { clean("y<enter>"); }), "Path/File access error");
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\n0\r\n");

    // Past 32,767 lines: "Overflow" before the master file is touched.
    std::string overlong;
    // 32,768 lines, one more than the limit.
    for (int i = 0; i < 32768; ++i) overlong += "A\r\n";
    ::chmod((folder / "PassMast.arc").c_str(), 0600);
    folder.put("PassMast.arc", overlong);
    EXPECT_EQ(fatal_message([&] { clean("y<enter>"); }), "Overflow");
    EXPECT_EQ(folder.get("PassMast.arc"), overlong);

    folder.put("PassMast.arc", "B\r\n\r\n");
    // A second Files object on the same folder plays the next run of the program, which is why
    // clean(), tied to the fixture's own files, is not used here.
    Files fresh(folder.path());
    backend.type("y<enter>");
    clean_master_file(console, fresh);
    EXPECT_EQ(folder.get("PassMast.arc"), "B\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

}  // namespace
}  // namespace corvamel::testing
