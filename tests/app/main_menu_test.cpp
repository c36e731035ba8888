// Start-up, the main menu and the exit confirmation, as the user sees them.
#include <gtest/gtest.h>

#include "app/run_program.hpp"
#include "support/scripted_backend.hpp"
#include "support/screen_lines.hpp"
#include "support/test_folder.hpp"

namespace corvamel {
namespace {

using testing::lines_of;

// Plays whole runs of the program against a scripted back end. A test queues keys with type_at,
// whose first argument is the second at which they are typed, then calls run, which returns once
// the program has ended, and reads the exit code and the screens the back end kept. Screen 0 is
// the start-up picture and screen 1 the menu after it. A script has to confirm the exit or break
// off, because running out of keys is itself a fatal stop with code 255.
struct MainMenuTest : ::testing::Test {
    ScriptedBackend backend;
    testing::TempFolder folder;

    int run() { return run_on(backend); }
    int run_on(ScriptedBackend& on) {
        RunSettings settings;
        settings.folder = folder.path();
        settings.report_to_stderr = false;
        return run_program(on, settings);
    }
    // Rows count from 0 here, so screen row 16 is index 15; a blank row comes out as an empty
    // string.
    std::vector<std::string> screen(std::size_t i) const { return lines_of(backend.screens().at(i)); }
};

// Index 15 is the prompt, which other tests compare alone or with the typed answer appended.
const std::vector<std::string> main_menu_rows = {
    "                            ** Corvamel 1.0 **",
    "", "", "", "",
    "                             M a i n   M e n u",
    "",
    "                  1.  Search for a Password by Length and\\or Begining Letter",
    "                  2.  Randomly Search for a Password",
    "                  3.  List all Existing Passwords",
    "                  4.  Add a new Password to the Master File",
    "                  5.  Print Password Reminder Sheet",
    "                  6.  Dos Shell",
    "                  7.  EXIT Corvamel",
    "",
    "                      Option (1-7) :?",
};

TEST_F(MainMenuTest, StartUpPictureThenMenuThenExit) {
    backend.type_at(10, "7<enter>y");
    EXPECT_EQ(run(), 0);

    const auto picture = screen(0);
    ASSERT_EQ(picture.size(), 25u);
    EXPECT_EQ(picture[11], std::string(57, ' ') + "* *");
    EXPECT_EQ(picture[12], std::string(55, ' ') + "*     *");
    EXPECT_EQ(picture[13], picture[11]);
    // The left slope moves out two columns a row: 46 blanks, then 44, 42 and 40, and 9 + 29 = 38
    // columns before the slash on the ground line.
    EXPECT_EQ(picture[14], std::string(46, ' ') + "/\\");
    EXPECT_EQ(picture[15], std::string(44, ' ') + "/    \\       /\\");
    EXPECT_EQ(picture[16], std::string(42, ' ') + "/        \\   /    \\");
    EXPECT_EQ(picture[17], std::string(40, ' ') + "/            \\        \\");
    EXPECT_EQ(picture[18], std::string(9, ' ') + std::string(29, '_') + "/" + std::string(25, '_') + "\\_");
    for (int r : {0, 10, 19, 24}) EXPECT_EQ(picture[static_cast<std::size_t>(r)], "");

    const auto menu = screen(1);
    for (std::size_t r = 0; r < main_menu_rows.size(); ++r) EXPECT_EQ(menu[r], main_menu_rows[r]) << "row " << r + 1;
    EXPECT_EQ(menu[24], "1       2Backup 3Restor 4Sort←  5Clean← 6       7       8       9       10");

    // The answer, then the question with the key line off; Y ends with a clear screen.
    const auto question = screen(backend.screens().size() - 2);
    EXPECT_EQ(question[11], std::string(27, ' ') + "Are You Sure (Y/N) :");
    EXPECT_EQ(question[24], "");
    const auto last = screen(backend.screens().size() - 1);
    for (const auto& line : last) EXPECT_EQ(line, "");
    // A blank row reads the same in any colours, so the clearing in 7 on 1 is checked on a cell.
    EXPECT_EQ(backend.last_presented().at(1, 1).colours, (Colours{7, 1}));
}

TEST_F(MainMenuTest, StartUpPauseLastsFourSecondsAndItsKeyIsDiscarded) {
    backend.type_at(1.0, "<f4>");  // a soft key: its whole text is dropped
    // n goes back to the menu, and the capital Y then ends the run.
    backend.type_at(10, "7<enter>n7<enter>Y");
    EXPECT_EQ(run(), 0);
    // The menu after the picture shows an empty answer: the x is gone.
    EXPECT_EQ(screen(1)[15], main_menu_rows[15]);
}

TEST_F(MainMenuTest, UnknownAnswersSayOptionNotAvailable) {
    // 03 and 3. are refused although option 3 exists: an answer is not read as a number.
    for (const char* answer : {"03", "3.", "3 4", "", "x"}) {
        SCOPED_TRACE(answer);
        // A new back end for each answer, so that a message among an earlier run's screens cannot
        // count.
        ScriptedBackend fresh;
        fresh.type_at(10, std::string(answer) + "<enter>");
        fresh.type_at(100, "7<enter>y");
        EXPECT_EQ(run_on(fresh), 0);
        bool shown = false;
        for (const auto& s : fresh.screens()) {
            const auto rows = lines_of(s);
            if (rows[19] == std::string(22, ' ') + "Option Not Available") shown = true;
        }
        EXPECT_TRUE(shown);
    }
}

TEST_F(MainMenuTest, QuotedSevenAndBlanksAroundItSelectExit) {
    backend.type_at(10, "\"7\"<enter>n  7  <enter>y");
    EXPECT_EQ(run(), 0);
}

TEST_F(MainMenuTest, KeyTypedDuringTheMessageBecomesTheNextAnswersFirstCharacter) {
    backend.type_at(10, "x<enter>");
    backend.type_at(11, "7");  // during the two-second message
    backend.type_at(30, "<enter>y");
    EXPECT_EQ(run(), 0);
    // Had the 7 been lost, the Enter would be an empty answer and the y
    // would run into the end of the script.
}

TEST_F(MainMenuTest, ExitQuestionIsAskedAgainForAnyOtherKey) {
    // The first Enter ends the answer 7; the second, Esc, q and F2 leave the question standing,
    // and N goes back to the menu.
    backend.type_at(10, "7<enter><enter><esc>q<f2>N");
    backend.type_at(50, "7<enter>y");
    EXPECT_EQ(run(), 0);
}

TEST_F(MainMenuTest, CtrlCAtTheMenuBreaksOffWithExitCodeZero) {
    backend.type_at(10, "12<c-c>");
    // Answers the wait for a key that follows the break.
    backend.type_at(20, "z");
    EXPECT_EQ(run(), 0);
    const auto last = lines_of(backend.screens().back());
    EXPECT_EQ(last[15], main_menu_rows[15] + " 12*Break*");
    EXPECT_EQ(last[16], "Press any key to return to system");
}

TEST_F(MainMenuTest, EndOfInputIsAFatalStop) {
    backend.set_is_screen(false);
    // The x is refused, then the menu asks again and finds the script used up.
    backend.type_at(10, "x<enter>");
    EXPECT_EQ(run(), 255);
    const auto last = lines_of(backend.screens().back());
    EXPECT_TRUE(last[16].starts_with("Input past end of file in module CORVAMEL at address ")) << last[16];
    EXPECT_EQ(last[17], "");  // no key wait when the output is not a screen
}

}  // namespace
}  // namespace corvamel
