// The shell menu as the user sees it, with an interpreter that records how
// it was called.
#include "shell/shell_menu.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/screen_text.hpp"
#include "support/console_session.hpp"
#include "support/screen_lines.hpp"

namespace corvamel {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;

const std::vector<std::string> menu_rows = {
    "", "", "", "", "",
    "                              Dos Shell Menu",
    "",
    "                        1.  Shell To Dos",
    "                        2.  Shell a Dos Command Only",
    "                        3.  Return To Main Menu",
    "",
    "                        Option (1-3):?",
};

class ShellMenuTest : public ::testing::Test, protected testing::ConsoleSession {
protected:
    void SetUp() override {
        // The interpreter notes its arguments and says what it was asked.
        folder.put("interpreter", "#!/bin/sh\n"
                                  "echo \"$#:$*\" >> '" + (folder / "calls").string() + "'\n"
                                  "if [ $# -gt 0 ]; then echo \"ran $2\"; else echo interactive; fi\n"
                                  "exit 0\n");
        fs::permissions(folder / "interpreter", fs::perms::owner_all);
        setenv("COMSPEC", (folder / "interpreter").c_str(), 1);
        console.set_colours(7, 1);
        console.define_soft_key(2, "Backup\r");
        console.show_soft_keys(true);
    }
    void TearDown() override { unsetenv("COMSPEC"); }

    // Runs the menu on the typed keys; it must return through option 3.
    void run(std::string_view keys) {
        backend.type(keys);
        shell_menu(console, commands);
    }
    std::string calls() const { return folder.get("calls"); }
    std::vector<std::string> screen(std::size_t i) const { return lines_of(backend.screens().at(i)); }
    std::size_t screen_count() const { return backend.screens().size(); }
};

TEST_F(ShellMenuTest, TheMenuHidesTheKeyLineAndOption3Returns) {
    run("3<enter>");
    ASSERT_EQ(screen_count(), 1u);
    const std::vector<std::string> rows = screen(0);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 12), menu_rows);
    EXPECT_EQ(rows[24], "");
    console.clear_screen();
    EXPECT_EQ(screen_row_text(console.screen(), 25), "") << "the key line stays off";
    EXPECT_EQ(calls(), "");
}

TEST_F(ShellMenuTest, OneCommandRunsAndItsOutputStaysUnderPressAnyKey) {
    run("2<enter>dir /w<enter>x3<enter>");
    EXPECT_EQ(calls(), "2:-c dir /w\n");
    const std::vector<std::string> rows = screen(2);  // menu, command prompt, the key wait
    // "Press Any Key to Return" goes to row 24, and its line end scrolls the text area.
    EXPECT_EQ(rows[10], "                        Option (1-3):? 2");
    EXPECT_EQ(rows[12], "                        Enter Dos Command > ? dir /w");
    EXPECT_EQ(rows[13], "ran dir /w");
    EXPECT_EQ(rows[22], "                         Press Any Key to Return");
    EXPECT_EQ(rows[23], "");
    // The key is taken, and the menu is drawn again from scratch.
    const std::vector<std::string> again = screen(3);
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 12), menu_rows);
    EXPECT_EQ(again[13], "");
}

TEST_F(ShellMenuTest, OnlyEndInThisLetterCaseComesBackWithoutRunning) {
    run("2<enter>end<enter>x2<enter>END<enter>x2<enter>End<enter>3<enter>");
    EXPECT_EQ(calls(), "2:-c end\n2:-c END\n");
    // After "End" the menu comes straight back: no key wait in between.
    const std::vector<std::string> after_end = lines_of(backend.screens().back());
    EXPECT_EQ(std::vector<std::string>(after_end.begin(), after_end.begin() + 12), menu_rows);
}

TEST_F(ShellMenuTest, AnEmptyCommandLineStartsTheInteractiveInterpreter) {
    run("2<enter><enter>x3<enter>");
    EXPECT_EQ(calls(), "0:\n");
    EXPECT_EQ(screen(2)[13], "interactive");
    EXPECT_EQ(screen(2)[22], "                         Press Any Key to Return");
}

TEST_F(ShellMenuTest, Option1StartsTheInteractiveInterpreterAndTheMenuComesBack) {
    run("1<enter>3<enter>");
    EXPECT_EQ(calls(), "0:\n");
    // The menu is drawn again over what the interpreter wrote.
    std::vector<std::string> rows = lines_of(screen_text(console.screen()));
    EXPECT_EQ(rows[11], "                        Option (1-3):? 3");
    rows[11] = menu_rows[11];
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 12), menu_rows);
    EXPECT_EQ(rows[12], "");
}

TEST_F(ShellMenuTest, OptionsAreComparedAsTypedAfterBlanksAreRemoved) {
    run("  1  <enter>\"2\"<enter>dir<enter>x 3<enter>");
    EXPECT_EQ(calls(), "0:\n2:-c dir\n");
}

TEST_F(ShellMenuTest, AnythingElseIsAnInvalidOptionForOneSecond) {
    for (const std::string_view option : {"", "4", "one", "1.", "\" 1\""}) {
        SCOPED_TRACE(std::string(option));
        backend.type(std::string(option) + "<enter>");
    }
    const double start = backend.monotonic_seconds();
    run("3<enter>");
    EXPECT_EQ(calls(), "");
    int invalid_screens = 0;
    for (const std::string& text : backend.screens()) {
        const std::vector<std::string> rows = lines_of(text);
        if (rows[15] == "                        Invallid Option") ++invalid_screens;
    }
    EXPECT_EQ(invalid_screens, 5);
    // Keys typed ahead end the pauses at once; otherwise each lasts 18 ticks.
    EXPECT_EQ(backend.monotonic_seconds(), start);

    // Alone, the message stays for 18 timer ticks; then the menu waits for
    // input that never comes.
    ScriptedBackend timed;
    Console timed_console(timed);
    CommandInterpreter timed_commands(timed_console, files);
    timed.type("<enter>");
    EXPECT_THROW(shell_menu(timed_console, timed_commands), FatalError);
    EXPECT_NEAR(timed.monotonic_seconds(), 18 / 18.2065, 1e-3);
    ASSERT_GE(timed.screens().size(), 2u);
    EXPECT_EQ(lines_of(timed.screens()[1])[15], "                        Invallid Option");
}

TEST_F(ShellMenuTest, ATooLongCommandLineStopsTheProgram) {
    backend.type("2<enter>" + std::string(125, 'x') + "<enter>");
    try {
        shell_menu(console, commands);
        FAIL() << "the menu returned";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Illegal function call");
    }
    EXPECT_EQ(calls(), "");
}

}  // namespace
}  // namespace corvamel
