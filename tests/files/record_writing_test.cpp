// What the writers put in a file, byte for byte: quoted fields and lines,
// the appending position, whole-file writing, and the modes of created and
// replaced files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_support.hpp"
#include "files/files.hpp"
#include "support/case_names.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

// Drives a Files object through numbered channels in a throwaway folder and compares the raw
// bytes, modes and names left on disk. A test puts starting content in place where it needs some,
// opens a channel, writes, closes, and then looks at the file; closing comes first because
// replaced content appears under its name only then. The OpenChannel results are kept in variables
// because a handle closes its channel when it goes out of scope.
TEST(RecordWriting, QuotedFieldsAndLines) {
    TempFolder folder;
    Files files(folder.path());
    const OpenChannel personal = files.open_for_appending(1, "PerPass.dat");
    files.write_quoted_fields(1, {"PASS", "Bank"});
    files.write_quoted_fields(1, {"a b ", ""});
    files.write_quoted_fields(1, {"one"});
    files.append_line(1, "x,\"y\" ");
    files.append_line(1, "");
    files.close_file(1);
    EXPECT_EQ(folder.get("PerPass.dat"), "\"PASS\",\"Bank\"\r\n\"a b \",\"\"\r\n\"one\"\r\nx,\"y\" \r\n\r\n");
}

// One row of the append table: the bytes a file starts with and the bytes it must hold afterwards.
// The byte \x1a is the end mark; an append drops it and all that follows.
struct AppendCase {
    const char* what;
    std::string before;
    std::string after;  // after appending the line "NEW"
};

void PrintTo(const AppendCase& c, std::ostream* out) { *out << c.what; }

// A literal is split after \x1a when the next letter is A or B, because a hex escape swallows the
// hex digits that follow it.
std::vector<AppendCase> append_cases() {
    // Puts 202 bytes (200 plus a line end) behind the mark in one case, so the mark at offset 3 of
    // 206 bytes lies outside the last 128.
    const std::string far(200, 'z');
    return {
        {"empty file", "", "NEW\r\n"},
        {"no mark: at the end", "A\r\nB\r\n", "A\r\nB\r\nNEW\r\n"},
        // The new line is not glued onto a last line that has no line end.
        {"last line without a line end", "A\r\nB", "A\r\nB\r\nNEW\r\n"},
        {"mark behind a last line without a line end", "A\r\nB\x1aOLD", "A\r\nB\r\nNEW\r\n"},
        {"last line ended by a lone carriage return", "A\r", "A\rNEW\r\n"},
        {"mark as the last byte", "A\r\nB\r\n\x1a", "A\r\nB\r\nNEW\r\n"},
        {"mark in the last 128 bytes: what follows it is cut", "A\r\n\x1aOLD1\r\nOLD2\r\n", "A\r\nNEW\r\n"},
        {"mark earlier than the last 128 bytes", "A\r\n\x1a" + far + "\r\n", "A\r\nNEW\r\n"},
        {"first of two marks", "A\r\n\x1a" "B\r\n\x1a", "A\r\nNEW\r\n"},
        {"mark first", "\x1a" "A\r\n", "NEW\r\n"},
    };
}

class AppendPosition : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendPosition, NewLineLandsWhereReadersSeeIt) {
    const AppendCase& c = GetParam();
    TempFolder folder;
    folder.put("PassMast.arc", c.before);
    Files files(folder.path());
    const OpenChannel master = files.open_for_appending(1, "PassMast.arc");
    files.append_line(1, "NEW");
    // Frees channel 1 for the read below while the first handle is still in scope.
    files.close_all_files();
    EXPECT_EQ(folder.get("PassMast.arc"), c.after);

    const OpenChannel master_again = files.open_for_reading(1, "PassMast.arc");
    std::string last;
    while (!files.end_of_file(1)) last = files.read_record_line(1);
    // Compares the last three characters, so text in front of NEW on that line passes. The size
    // check keeps a shorter line from wrapping size() - 3 around, which would make substr throw.
    EXPECT_EQ(last.substr(last.size() >= 3 ? last.size() - 3 : 0), "NEW");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AppendPosition, ::testing::ValuesIn(append_cases()), testing::NamedByWhat());

TEST(RecordWriting, AppendingCreatesAMissingFileWithMode0600) {
    TempFolder folder;
    Files files(folder.path());
    const OpenChannel personal = files.open_for_appending(1, "PerPass.dat");
    files.close_file(1);
    EXPECT_EQ(folder.get("PerPass.dat"), "");
    EXPECT_EQ(folder.mode_of("PerPass.dat"), 0600u);
}

// The cut does not depend on writing: of the ten bytes, the three before the mark remain though no
// line is appended.
TEST(RecordWriting, AppendingWithoutWritingStillCutsAtTheMark) {
    TempFolder folder;
    folder.put("PassMast.arc", "A\r\n\x1a" "JUNK\r\n");
    Files files(folder.path());
    const OpenChannel master = files.open_for_appending(1, "PassMast.arc");
    files.close_file(1);
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\n");
}

// The missing line end is added together with an appended line, so opening and closing alone must
// not change the bytes.
TEST(RecordWriting, AppendingWithoutWritingLeavesAnUnendedLastLineAlone) {
    TempFolder folder;
    folder.put("PerPass.dat", "\"A\",\"B\"");
    Files files(folder.path());
    const OpenChannel personal = files.open_for_appending(1, "PerPass.dat");
    files.close_file(1);
    EXPECT_EQ(folder.get("PerPass.dat"), "\"A\",\"B\"");
}

TEST(RecordWriting, WritingReplacesTheWholeFileAtClose) {
    TempFolder folder;
    folder.put("Selected.dat", "\"OLD\"\r\n\"OLDER\"\r\n");
    ::chmod((folder / "Selected.dat").c_str(), 0640);
    Files files(folder.path());
    const OpenChannel selection = files.open_for_writing(1, "Selected.dat");
    files.write_quoted_fields(1, {"NEW"});
    // Until the channel is closed the file holds its old content, whole.
    EXPECT_EQ(folder.get("Selected.dat"), "\"OLD\"\r\n\"OLDER\"\r\n");
    files.close_file(1);
    EXPECT_EQ(folder.get("Selected.dat"), "\"NEW\"\r\n");
    EXPECT_EQ(folder.mode_of("Selected.dat"), 0640u);  // a replaced file keeps its mode
    EXPECT_EQ(folder.listing(), "Selected.dat ");   // nothing left beside it
}

TEST(RecordWriting, WritingWithoutWritesLeavesAnEmptyFile) {
    TempFolder folder;
    folder.put("Selected.dat", "\"OLD\"\r\n");
    Files files(folder.path());
    const OpenChannel selection = files.open_for_writing(1, "Selected.dat");
    files.close_file(1);
    EXPECT_TRUE(folder.has("Selected.dat"));
    EXPECT_EQ(folder.get("Selected.dat"), "");

    const OpenChannel personal = files.open_for_writing(2, "PerPass.dat");
    files.close_file(2);
    EXPECT_EQ(folder.get("PerPass.dat"), "");
    EXPECT_EQ(folder.mode_of("PerPass.dat"), 0600u);
    EXPECT_EQ(folder.listing(), "PerPass.dat Selected.dat ");
}

// One line of 100000 bytes and then 20000 short ones make 388892 bytes in all, so a single large
// write and a long run of small ones must both come out complete and in order.
TEST(RecordWriting, LongOutputPassesThroughTheBuffer) {
    TempFolder folder;
    Files files(folder.path());
    std::string expected;
    const OpenChannel selection = files.open_for_writing(1, "Selected.dat");
    const std::string big(100000, 'b');
    files.append_line(1, big);
    expected += big + "\r\n";
    for (int i = 0; i < 20000; ++i) {
        files.append_line(1, "PASSWORD" + std::to_string(i));
        expected += "PASSWORD" + std::to_string(i) + "\r\n";
    }
    files.close_file(1);
    EXPECT_EQ(folder.get("Selected.dat"), expected);
}

// No close is called here: the handles are declared after files, so they are destroyed before it,
// while the object that owns the channels still exists.
TEST(RecordWriting, ClosingTheProgramLosesNothingWritten) {
    TempFolder folder;
    folder.put("PassMast.arc", "A\r\n");
    {
        Files files(folder.path());
        const OpenChannel master = files.open_for_appending(1, "PassMast.arc");
        files.append_line(1, "B");
        const OpenChannel selection = files.open_for_writing(2, "Selected.dat");
        files.write_quoted_fields(2, {"B"});
    }  // the handles close both channels as a fatal stop unwinds through here
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\nB\r\n");
    EXPECT_EQ(folder.get("Selected.dat"), "\"B\"\r\n");
}

TEST(RecordWriting, ClosingAClosedChannelDoesNothing) {
    TempFolder folder;
    Files files(folder.path());
    files.close_file(1);
    files.close_file(255);
    files.close_all_files();
    EXPECT_EQ(folder.listing(), "");
}

TEST(RecordWriting, ChannelsOneTo255HoldFilesAtOnce) {
    TempFolder folder;
    folder.put("PassMast.arc", "A\r\n");
    Files files(folder.path());
    // Holds the handles so the channels stay open; a discarded result would close its channel at
    // the end of the statement.
    std::vector<OpenChannel> open;
    for (int channel = 1; channel <= 255; ++channel) open.push_back(files.open_for_reading(channel, "PassMast.arc"));
    // Channels 255 and 1 both return the first line of the same file, so their reading positions
    // are separate.
    EXPECT_EQ(files.read_record_line(255), "A");
    EXPECT_EQ(files.read_record_line(1), "A");
    files.close_all_files();
    // Channel 255 can be opened again although its earlier handle is still in the vector.
    const OpenChannel master = files.open_for_reading(255, "PassMast.arc");
}

}  // namespace
}  // namespace corvamel
