// The print menu: its introduction, the selection it shows and its options.
#include <gtest/gtest.h>

#include "reminders/reminders.hpp"
#include "reminders/reminder_session.hpp"

namespace corvamel {
namespace {

using reminders_test::ReminderSession;
using testing::at_column;

// Runs the print menu on scripted keys and compares the screens recorded at each wait with screens
// built here row by row. Keys are queued before the menu starts: a c passes the introduction, the
// following keys answer the menu, and 4 leaves it. Tests that loop over several inputs build a
// fresh session for each, so that files and recorded screens of one input cannot reach the next.
struct PrintMenu : ::testing::Test {
    ReminderSession s;
    // The keys must lead out of the menu by themselves or end in an expected stop, since
    // print_menu is called just after they are queued and nothing is typed later.
    void run(const std::string& keys) {
        s.backend.type(keys);
        print_menu(s.console, s.files, s.printer, s.commands);
    }
    std::string run_to_fatal(const std::string& keys) {
        return testing::fatal_message([&] { run(keys); });
    }
    // Row numbers count from 1 and must stay within 1-25, as they index the array directly. Rows
    // not given stay empty, so comparing a whole screen also proves that nothing else was left on
    // it.
    static std::string screen(std::initializer_list<std::pair<int, std::string>> rows) {
        std::string lines[25];
        for (const auto& [row, text] : rows) lines[row - 1] = text;
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
    // Row 12 is left empty, so a match also means that the warning about a missing selection is
    // not on the screen.
    static std::string menu_screen(const std::string& selection) {
        return screen({
            {1, at_column(27, "Print Password Menu")},
            {6, at_column(17, "1.  Print 1 reminder sheet that contains all")},
            {7, at_column(17, "    Passwords that are in your personal file.")},
            {8, at_column(17, "2.  Add Selected Password to personal file and/or")},
            {9, at_column(17, "    Print Reminder Sheet for (" + selection + ") only.")},
            {10, at_column(17, "3.  Delete Personal Password file.")},
            {11, at_column(17, "4.  Exit to Main Menu.")},
            {13, at_column(20, "    Option (1-4):")},
        });
    }
};

TEST_F(PrintMenu, IntroductionThenTheMenuWithTheSelection) {
    s.select("TIGER7");
    // The key line is switched on first so that the empty row 25 in both expected screens proves
    // the menu hides it.
    s.console.define_soft_key(2, "Backup\r");
    s.console.show_soft_keys(true);
    run("c4");
    const std::vector<std::string>& screens = s.backend.screens();
    // One screen for the introduction's wait and one for the menu's; the assertion stops the test
    // before a missing screen could be indexed.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0],
              screen({
                  {1, at_column(22, "Print Password Reminder Sheet")},
                  {4, at_column(12, "This proceedure will allow you to print out")},
                  {5, at_column(12, "a reminder sheet, which may be put in a safe")},
                  {6, at_column(12, "place in case you might forget what your password(s)")},
                  {7, at_column(12, "are.  It will also allow you to associate it with")},
                  {8, at_column(12, "the application it is going to protect.  Also the")},
                  {9, at_column(12, "information will be written to a file, so that you")},
                  {10, at_column(12, "can accuratly maintain a list of all the passwords")},
                  {11, at_column(12, "you use, and where you use them.  Your password will")},
                  {12, at_column(12, "be added to the file when you select #2 from the Print Menu.")},
                  {13, at_column(12, "First a password must be selected, if you have not done so,")},
                  {14, at_column(12, "Exit now and select one using the menu options (1-3).")},
                  {15, at_column(10, "(C)ontinue, (E)xit:")},
              }));
    EXPECT_EQ(screens[1], menu_screen("TIGER7"));
    // The trailing blanks the texts carry are written too.
    EXPECT_EQ(s.console.screen().row_codes(6).substr(16, 45),
              "1.  Print 1 reminder sheet that contains all ");
}

// With no Selected.dat in the folder, reading the selection would end in a fatal stop, so a plain
// return after a single screen shows that it was not read.
TEST_F(PrintMenu, AnyKeyButCLeavesWithoutReadingTheSelection) {
    for (const char* key : {"e", "E", "x", "<f1>", "<enter>"}) {
        ReminderSession fresh;
        fresh.backend.type(key);
        print_menu(fresh.console, fresh.files, fresh.printer, fresh.commands);  // no Selected.dat: no stop
        EXPECT_EQ(fresh.backend.screens().size(), 1u) << key;
    }
}

TEST_F(PrintMenu, LowerCaseCContinues) {
    s.select("TIGER7");
    // The capital C is typed here; the other tests continue with the small one.
    run("C4");
    EXPECT_EQ(s.backend.screens().back(), menu_screen("TIGER7"));
}

// The stop of a first try stays as it is on the screen; the cause on
// standard error says how a password is chosen. Not for a selection that is
// there and cannot be read, whose cause is the thing to mend.
TEST_F(PrintMenu, NeverSelectedStopsWithFileNotFoundAndTheWayOn) {
    const testing::FatalStop stop = testing::fatal_stop([&] { run("c"); });
    EXPECT_EQ(stop.message, "File not found");
    EXPECT_EQ(stop.cause, (s.folder / "Selected.dat").string() +
                              " (no such file). No password is chosen yet: choose one first with item 1, 2 or 3 of "
                              "the main menu.");
    // A folder of the same name makes the path exist yet fail to open as a file, which separates
    // this error from the missing file above.
    std::filesystem::create_directory(s.folder / "Selected.dat");
    const testing::FatalStop folder = testing::fatal_stop([&] { run("c"); });
    EXPECT_EQ(folder.message, "Path/File access error");
    EXPECT_EQ(folder.cause, (s.folder / "Selected.dat").string() + " (a folder, not a file)");
}

TEST_F(PrintMenu, ShowsTheSelectionWithoutQuotesAndBlanks) {
    struct Case {
        const char* selected_dat;
        const char* shown;
    };
    // Blanks go both outside and inside the quotes, while a blank, comma or quote within the text
    // stays. For example, "ab"cd" loses its outer quotes and keeps the middle one.
    for (const Case& c : {
             Case{"\"TIGER7          \"\r\n", "TIGER7"},  // a random suggestion, padded to 16
             Case{"  \"Mixed Case\"  \r\n", "Mixed Case"},
             Case{"\"first\"\r\n\"second\"\r\n", "second"},  // the last line counts
             Case{"\"a,b\"\r\n", "a,b"},
             Case{"\"ab\"cd\"\r\n", "ab\"cd"},
             Case{"X\r\n", "X"},  // one character: kept, not lost
         }) {
        ReminderSession fresh;
        fresh.put("Selected.dat", c.selected_dat);
        fresh.backend.type("c4");
        print_menu(fresh.console, fresh.files, fresh.printer, fresh.commands);
        // The menu is still on the screen after option 4, so row 9 can be read once print_menu has
        // returned.
        EXPECT_EQ(fresh.row(9),
                  at_column(17, std::string("    Print Reminder Sheet for (") + c.shown + ") only."))
            << c.selected_dat;
    }
}

TEST_F(PrintMenu, EmptyOrBlankSelectionShowsNoneSelectedOnEveryPass) {
    // An empty file counts as no selection, unlike a missing one, which stops the program. In the
    // third case the blank last line wins over the TIGER7 line before it.
    for (const char* selected_dat : {"", "   \r\n", "\"TIGER7\"\r\n   "}) {
        ReminderSession fresh;
        fresh.put("Selected.dat", selected_dat);
        // The 9 is a wrong key that makes the menu draw a second time, and the 4 then leaves.
        fresh.backend.type("c94");
        print_menu(fresh.console, fresh.files, fresh.printer, fresh.commands);
        int warned = 0;
        // Every recorded wait is counted, so a warning still standing while the menu waits for its
        // key would push the count above 2. Position 19 in the string is column 20.
        for (const std::string& row : fresh.rows_shown(12))
            if (row.find("NO PASSWORD IS CURRENTLY SELECTED") == 19) ++warned;
        EXPECT_EQ(warned, 2) << "once before each drawing of the menu";
        EXPECT_TRUE(fresh.shown(14, at_column(20, "Please enter 1-4")));
        EXPECT_EQ(fresh.row(9), at_column(17, "    Print Reminder Sheet for (None Selected) only."));
    }
}

TEST_F(PrintMenu, WrongKeyIsAnsweredAndTheMenuDrawnAgain) {
    s.select("TIGER7");
    // Both a digit out of range and a function key must lead back to the menu. The last screen is
    // compared whole, so the message on row 14 must be gone by then.
    run("c5<f1>4");
    EXPECT_TRUE(s.shown(14, at_column(20, "Please enter 1-4")));
    EXPECT_EQ(s.backend.screens().back(), menu_screen("TIGER7"));
}

TEST_F(PrintMenu, NoAtTheSingleSheetConfirmationLeavesTheMenuAtOnce) {
    s.select("TIGER7");
    // If the menu did come back, it would find no key left to leave with.
    run("c2n ");  // no 4: the menu is not shown again
    EXPECT_EQ(s.row(10), at_column(20, "         for Main Menu Now"));
}

TEST_F(PrintMenu, SingleSheetReturnsToTheMenuWithTheSelectionReadAgain) {
    s.select("TIGER7");
    // The run starts without PerPass.dat, so the single pair found afterwards was written by this
    // run, with Mail in the letter case typed. The final 4 is answered by the menu that comes
    // back.
    run("c2yyMail<enter>ye4");
    EXPECT_EQ(s.get("PerPass.dat"), "\"TIGER7\",\"Mail\"\r\n");
    EXPECT_EQ(s.backend.screens().back(), menu_screen("TIGER7"));
}

}  // namespace
}  // namespace corvamel
