// The handles open_* returns: a channel is closed at the end of its
// handle's scope, also when an error unwinds through it, and a handle only
// ever closes the opening it was made for.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "file_test_support.hpp"
#include "files/files.hpp"
#include "support/file_size_limit.hpp"
#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

using testing::fatal_message;
using testing::TempFolder;

TEST(OpenChannel, TheEndOfTheScopeFreesTheNumberForTheNextOpening) {
    TempFolder folder;
    folder.put("PassMast.arc", "A\r\n");
    Files files(folder.path());
    for (int round = 0; round < 3; ++round) {
        const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
        EXPECT_EQ(files.read_record_line(1), "A");
    }
    {
        const OpenChannel selection = files.open_for_writing(1, "Selected.dat");
        files.write_quoted_fields(1, {"B"});
        EXPECT_FALSE(folder.has("Selected.dat"));  // written as a whole, it shows at the close
    }
    EXPECT_EQ(folder.get("Selected.dat"), "\"B\"\r\n");
}

TEST(OpenChannel, AnErrorThatUnwindsClosesEveryChannelOnItsWay) {
    TempFolder folder;
    folder.put("PassMast.arc", "A\r\n");
    Files files(folder.path());
    const auto clean_up_that_stops = [&] {
        const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
        const OpenChannel work = files.open_work_file(2, "Passmast.tmp");
        files.append_line(2, files.read_record_line(1));
        throw FatalError("Overflow");
    };
    FolderLock::Held lock = files.lock_data_files();
    EXPECT_EQ(fatal_message(clean_up_that_stops), "Overflow");
    EXPECT_EQ(folder.get("Passmast.tmp"), "A\r\n");
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\n");
    // The rewrite that did not get to its rename leaves no work file once the lock goes.
    lock.reset();
    EXPECT_FALSE(folder.has("Passmast.tmp"));
    // Nothing is left open: the next function opens the same numbers.
    const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
    const OpenChannel personal = files.open_for_appending(2, "PerPass.dat");
}

TEST(OpenChannel, AHandleDoesNotCloseALaterOpeningOfItsNumber) {
    TempFolder folder;
    folder.put("PassMast.arc", "MASTER\r\n");
    folder.put("Selected.dat", "\"PICK\"\r\n");
    Files files(folder.path());
    OpenChannel stale = files.open_for_reading(1, "PassMast.arc");
    files.close_all_files();
    {
        OpenChannel also_stale = files.open_for_reading(1, "PassMast.arc");
        files.close_file(1);
        const OpenChannel selection = files.open_for_reading(1, "Selected.dat");
        also_stale.close();
        stale = OpenChannel();  // the old handle goes
        EXPECT_EQ(files.read_record_line(1), "\"PICK\"");
    }
    EXPECT_EQ(fatal_message([&] { files.read_record_line(1); }), "Bad file number");
}

TEST(OpenChannel, ReadsAndWritesThroughAHandleReachItsOpeningAlone) {
    TempFolder folder;
    folder.put("PassMast.arc", "MASTER\r\nSECOND\r\n");
    folder.put("Selected.dat", "\"PICK\"\r\n");
    Files files(folder.path());
    const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
    {
        OpenChannel personal = files.open_for_appending(2, "PerPass.dat");
        std::string_view line;
        ASSERT_TRUE(master.next_record_line(line));
        personal.write_quoted_fields({line, "APP"});
        personal.append_line("PLAIN");
        personal.close();
    }
    EXPECT_EQ(folder.get("PerPass.dat"), "\"MASTER\",\"APP\"\r\nPLAIN\r\n");

    // Its channel closed and the number opened again for another file: the
    // old handle neither reads the new opening nor takes its lines.
    files.close_all_files();
    const OpenChannel selection = files.open_for_reading(1, "Selected.dat");
    EXPECT_EQ(fatal_message([&] { master.read_record_line(); }), "Bad file number");
    EXPECT_EQ(fatal_message([&] { master.end_of_file(); }), "Bad file number");
    EXPECT_EQ(fatal_message([&] { master.read_fields(1); }), "Bad file number");
    EXPECT_EQ(selection.read_fields(1), std::vector<std::string>{"PICK"});
    EXPECT_TRUE(selection.end_of_file());
    EXPECT_EQ(fatal_message([&] { OpenChannel().append_line("X"); }), "Bad file number");
}

TEST(OpenChannel, AMovedHandleClosesOnce) {
    TempFolder folder;
    folder.put("PassMast.arc", "A\r\n");
    Files files(folder.path());
    OpenChannel moved_to;
    {
        OpenChannel first = files.open_for_reading(1, "PassMast.arc");
        moved_to = std::move(first);
    }
    EXPECT_EQ(files.read_record_line(1), "A");  // still open: the moved-from handle closed nothing
    moved_to.close();
    EXPECT_EQ(fatal_message([&] { files.end_of_file(1); }), "Bad file number");
}

TEST(OpenChannel, AnExplicitCloseReportsTheWriteThatFailed) {
    TempFolder folder;
    folder.put("Selected.dat", "\"OLD\"\r\n");
    Files files(folder.path());
    const SignalIgnored past_the_limit(SIGXFSZ);
    {
        const testing::FileSizeLimit limit(1000);
        OpenChannel selection = files.open_for_writing(1, "Selected.dat");
        files.write_quoted_fields(1, {std::string(5000, 'x')});  // held in the buffer
        EXPECT_EQ(fatal_message([&] { selection.close(); }), "Disk full");
    }
    EXPECT_EQ(folder.get("Selected.dat"), "\"OLD\"\r\n");
    EXPECT_EQ(folder.listing(), "Selected.dat ");
    const OpenChannel reopened = files.open_for_reading(1, "Selected.dat");
}

}  // namespace
}  // namespace corvamel
