// Option 3 of the print menu: the personal file is backed up, then deleted.
#include <gtest/gtest.h>

#include <filesystem>

#include "reminders/reminders.hpp"
#include "reminders/reminder_session.hpp"

namespace corvamel {
namespace {

using reminders_test::ReminderSession;
using testing::at_column;

// Runs the backup and deletion of the personal file in a ReminderSession, most tests calling
// delete_personal_file directly and the first going through print_menu. A test puts the files in
// place and types its keys ahead, then runs the code and compares the files left behind with the
// rows on the screen. The rule under test is the order: perpass.bak must hold the pairs before
// PerPass.dat goes, so a copy that fails leaves the old file where it was.
const std::string pairs = "\"Tiger7\",\"Home Mail\"\r\n\"OAK12\",\"Bank\"\r\n";

TEST(DeletePersonalFile, YesBacksUpDeletesAndTheListThenFindsNoFile) {
    ReminderSession s;
    s.select("TIGER7");
    s.put("PerPass.dat", pairs);
    // The c passes the introduction, 3 picks the deletion, y confirms it, and 1 asks for the sheet
    // of all pairs, which needs the file just deleted.
    s.backend.type("c3y1");
    EXPECT_EQ(testing::fatal_message([&] { print_menu(s.console, s.files, s.printer, s.commands); }),
              "File not found");
    EXPECT_EQ(s.get("perpass.bak"), pairs);
    // Octal 0600: the backup holds the passwords too, so only its owner may read or write it.
    EXPECT_EQ(s.mode("perpass.bak"), 0600u);
    EXPECT_FALSE(s.has("PerPass.dat"));
    EXPECT_TRUE(s.shown(18, at_column(10, "This will erase all of the passwords in")));
    EXPECT_TRUE(s.shown(20, at_column(10, "Personal Password file has been deleted")));
    EXPECT_EQ(s.printed(), "");
}

TEST(DeletePersonalFile, TheMessageIsErasedAfterItsPause) {
    ReminderSession s;
    s.put("PerPass.dat", pairs);
    s.backend.type("y");
    delete_personal_file(s.console, s.files, s.commands);
    EXPECT_EQ(s.row(20), "");
    // The question ends at character 42 (9 blanks and 33 characters), so the cut leaves out
    // whatever follows it on the row.
    EXPECT_EQ(s.row(19).substr(0, 42), at_column(10, "you personal file, Proceede (Y/N)"));
}

// Each answer's message is on the screen for the whole of its pause, the
// only wait after the key; the deletion's is erased once the pause is over.
TEST(DeletePersonalFile, EachAnswersMessageStaysForItsPause) {
    const struct {
        const char* key;
        const char* message;
        int ticks;  // of the 18.2 a second a pause counts in
        const char* row_after;
    } answers[] = {
        {"y", "Personal Password file has been deleted", 36, ""},
        {"n", "Proceedure Abortred", 18, "Proceedure Abortred"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.key);
        ReminderSession s;
        s.put("PerPass.dat", pairs);
        s.backend.type(answer.key);
        delete_personal_file(s.console, s.files, s.commands);
        EXPECT_NEAR(s.backend.monotonic_seconds(), answer.ticks / 18.2065, 1e-9);
        EXPECT_EQ(s.rows_shown(20).back(), at_column(10, answer.message));
        EXPECT_EQ(s.row(20), *answer.row_after ? at_column(10, answer.row_after) : "");
    }
}

TEST(DeletePersonalFile, YesWithoutAPersonalFileStopsAfterTheCopyReportedIt) {
    ReminderSession s;
    s.backend.type("Y");
    EXPECT_EQ(testing::fatal_message([&] { delete_personal_file(s.console, s.files, s.commands); }),
              "File not found");
    EXPECT_FALSE(s.has("perpass.bak"));
    EXPECT_FALSE(s.shown(20, at_column(10, "Proceedure Abortred")));
    // The copy wrote its report on the screen below the question.
    bool reported = false;
    // Row 19 already holds the 42 characters of the question, so only a longer row counts there;
    // on rows 20 to 24 any text does.
    for (int row = 19; row <= 24; ++row)
        if (s.row(row).size() > (row == 19 ? 42u : 0u)) reported = true;
    EXPECT_TRUE(reported);
}

TEST(DeletePersonalFile, AFailedBackupCopyKeepsThePersonalFile) {
    ReminderSession s;
    s.put("PerPass.dat", pairs);
    // A read-only backup from before: the copy may not replace it.
    s.put("perpass.bak", "older pairs\r\n");
    std::filesystem::permissions(s.folder / "perpass.bak", std::filesystem::perms::owner_read);
    s.backend.type("y");
    delete_personal_file(s.console, s.files, s.commands);
    EXPECT_EQ(s.get("PerPass.dat"), pairs);
    EXPECT_EQ(s.get("perpass.bak"), "older pairs\r\n");
    // Written over the copy's report, which stays around it.
    EXPECT_EQ(s.row(20).substr(9, 19), "Proceedure Abortred");
    EXPECT_FALSE(s.shown(20, at_column(10, "Personal Password file has been deleted")));
}

TEST(DeletePersonalFile, AnyOtherKeyAborts) {
    for (const char* key : {"n", "N", "x", "<enter>", "<f2>"}) {
        // A new session for each key, so that no file or message from an earlier key can satisfy
        // the checks.
        ReminderSession s;
        s.put("PerPass.dat", pairs);
        s.backend.type(key);
        delete_personal_file(s.console, s.files, s.commands);
        EXPECT_EQ(s.get("PerPass.dat"), pairs) << key;
        EXPECT_FALSE(s.has("perpass.bak")) << key;
        EXPECT_EQ(s.row(20), at_column(10, "Proceedure Abortred")) << key;
    }
}

}  // namespace
}  // namespace corvamel
