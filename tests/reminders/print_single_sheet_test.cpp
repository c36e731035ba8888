// The single sheet: the confirmation, the pairing with an application, the
// record appended to the personal file and the printed sheet.
#include <gtest/gtest.h>

#include "reminders/reminders.hpp"
#include "reminders/reminder_session.hpp"

namespace corvamel {
namespace {

using reminders_test::fixture;
using reminders_test::ReminderSession;
using testing::at_column;

// Takes print_single_sheet through its questions with keys typed ahead, then checks the printed
// bytes, PerPass.dat and the screen rows. The questions come in a fixed order: is the password
// correct, add it to the file or not, the application's name, is the pair correct when adding, and
// print or exit. A key string answers them in that order, so a change in the order breaks most of
// the tests. This helper adapts a fixture to another password by changing the first match; the
// text sought must occur, or std::string::replace throws.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

struct SingleSheet : ::testing::Test {
    ReminderSession s;
    // What print_single_sheet returned: true asks the caller to go back to the main menu, which
    // happens after n at the first question.
    bool back_to_main_menu = false;

    // Stores the result in back_to_main_menu for the test to check. The selection must be set
    // before the call.
    void run(const std::string& keys) {
        s.backend.type(keys);
        back_to_main_menu = print_single_sheet(s.console, s.files, s.printer);
    }
};

TEST_F(SingleSheet, PrintsAShortPasswordAndNameInsideTheBox) {
    s.select("Tiger7");
    // The y confirms the password and n declines the personal file, but the application is still
    // asked for, since the sheet prints it; p prints.
    run("ynHome Mail<enter>p");
    EXPECT_FALSE(back_to_main_menu);
    EXPECT_EQ(s.printed(), fixture("single_short.prn"));
    EXPECT_FALSE(s.has("PerPass.dat"));
    EXPECT_TRUE(s.shown(9, at_column(20, " Associate (Tiger7) with :? Home Mail")));
    EXPECT_TRUE(s.shown(21, " Loading Print Routines.."));
    EXPECT_TRUE(s.shown(22, " Printing...."));
}

TEST_F(SingleSheet, NineteenCharactersMoveTheRightSideOfTheBoxToTheNextLine) {
    // The password is exactly 19 characters long, the length at which the box no longer closes on
    // the same line.
    s.select("nineteen characters");
    run("ynBank<enter>p");
    EXPECT_EQ(s.printed(), fixture("single_19.prn"));
}

TEST_F(SingleSheet, AnyOtherKeyAtTheAddQuestionGoesStraightToThePrintQuestion) {
    s.select("Tiger7");
    // The ? is neither y nor n, so no application is asked for and p already answers the print
    // question.
    run("y?p");
    EXPECT_EQ(s.printed(), fixture("single_no_application.prn"));
    EXPECT_FALSE(s.has("PerPass.dat"));
}

TEST_F(SingleSheet, AssociationAppendsOneRecordByteForByte) {
    s.select("Tiger7");
    // A record from before shows that the new one is appended after it, not written over it.
    s.put("PerPass.dat", "\"old\",\"Kept\"\r\n");
    run("yyHome Mail<enter>yp");
    EXPECT_EQ(s.get("PerPass.dat"), "\"old\",\"Kept\"\r\n\"Tiger7\",\"Home Mail\"\r\n");
    EXPECT_EQ(s.printed(), fixture("single_short.prn"));
    EXPECT_TRUE(s.shown(6, at_column(20, "Is (Tiger7) the correct password (Y/N)")));
    EXPECT_TRUE(s.shown(7, at_column(20, "Add Selected Password to personal file (Y/N)")));
    EXPECT_TRUE(s.shown(10, at_column(10, "     Selected Password: Tiger7")));
    EXPECT_TRUE(s.shown(11, at_column(10, "Associated Application: ? Home Mail")));
    EXPECT_TRUE(s.shown(13, at_column(10, "Is all Correct (Y/N)")));
    EXPECT_TRUE(s.shown(15, at_column(10, "Adding Record to File ...")));
    EXPECT_TRUE(s.shown(10, at_column(20, "(P)rint, (E)xit")));
}

TEST_F(SingleSheet, NewPersonalFileIsPrivate) {
    s.select("Tiger7");
    run("yyHome Mail<enter>ye");
    EXPECT_EQ(s.get("PerPass.dat"), "\"Tiger7\",\"Home Mail\"\r\n");
    // Only the owner may read or write a file that holds passwords in plain text.
    EXPECT_EQ(s.mode("PerPass.dat"), 0600u);
}

TEST_F(SingleSheet, RandomSuggestionIsShownPrintedAndStoredWithoutItsBlanks) {
    // Six letters and ten blanks, the 16 characters a random suggestion is saved with.
    s.select("TIGER7          ");
    run("yyHome Mail<enter>yp");
    EXPECT_TRUE(s.shown(6, at_column(20, "Is (TIGER7) the correct password (Y/N)")));
    EXPECT_TRUE(s.shown(10, at_column(10, "     Selected Password: TIGER7")));
    EXPECT_EQ(s.get("PerPass.dat"), "\"TIGER7\",\"Home Mail\"\r\n");
    // Both spellings have six characters, so the layout of the fixture still holds after the
    // exchange.
    EXPECT_EQ(s.printed(), replaced(fixture("single_short.prn"), "Tiger7", "TIGER7"));
}

TEST_F(SingleSheet, NoAtIsAllCorrectErasesTheNameAndAsksAgain) {
    s.select("Tiger7");
    // The n rejects the first name and brings the prompt back; Right name is then accepted with y,
    // and e skips the printing.
    run("yyWrong name<enter>nRight name<enter>ye");
    EXPECT_EQ(s.get("PerPass.dat"), "\"Tiger7\",\"Right name\"\r\n");
    // Asked twice, the second time with the first name and the question erased.
    int asked = 0;
    for (const std::string& screen : s.backend.screens()) {
        // Only a screen with the bare prompt on row 11 and nothing on row 13 counts. If the old
        // name or the question were left standing, the second prompt would not match and the count
        // would stay at 1.
        if (testing::line_of(screen, 11) == at_column(10, "Associated Application: ?") &&
            testing::line_of(screen, 13).empty())
            ++asked;
    }
    EXPECT_EQ(asked, 2);
}

TEST_F(SingleSheet, AnyOtherKeyAtIsAllCorrectWritesNoRecord) {
    s.select("Tiger7");
    s.put("PerPass.dat", "\"old\",\"Kept\"\r\n");
    // The x is neither y nor n: the pair is dropped without asking for the name again, and e
    // answers the print question that follows.
    run("yyName<enter>xe");
    EXPECT_EQ(s.get("PerPass.dat"), "\"old\",\"Kept\"\r\n");
    EXPECT_EQ(s.printed(), "");
}

TEST_F(SingleSheet, NameInQuotesWithACommaIsStoredAndReadBackWhole) {
    s.select("Tiger7");
    // Typed inside quotes, the comma belongs to the name; the quotes themselves are not part of
    // it.
    run("yy\"Smith, Jones\"<enter>ye");
    EXPECT_EQ(s.get("PerPass.dat"), "\"Tiger7\",\"Smith, Jones\"\r\n");
    // Nothing was printed so far, as e skipped the sheet, so the entry found below comes from this
    // call. It is in capitals because this sheet upper-cases its entries.
    print_all_personal_passwords(s.console, s.files, s.printer);
    const std::string entry = "    *                   TIGER7       For         SMITH, JONES";
    EXPECT_NE(s.printed().find(entry), std::string::npos);
}

// Adds a parameter to the SingleSheet fixture. WithParamInterface is needed instead of
// TestWithParam, because SingleSheet already derives from Test.
class EndAtAssociate : public SingleSheet, public ::testing::WithParamInterface<const char*> {};

TEST_P(EndAtAssociate, ReturnsWithoutPrintingOrWriting) {
    s.select("Tiger7");
    // The word is typed as the application's name. No key follows it, so the method has to return
    // without asking the print question.
    run(std::string("yn") + GetParam() + "<enter>");
    EXPECT_FALSE(back_to_main_menu);
    EXPECT_EQ(s.printed(), "");
    EXPECT_FALSE(s.has("PerPass.dat"));
    EXPECT_FALSE(s.shown(10, at_column(20, "(P)rint, (E)xit")));
}
INSTANTIATE_TEST_SUITE_P(AnyCase, EndAtAssociate, ::testing::Values("END", "end", "eNd"),
                         [](const auto& p) { return std::string(p.param); });

TEST_F(SingleSheet, WrongKeysAtTheConfirmationAskAgainWithTheSamePassword) {
    s.select("Tiger7");
    // Four wrong keys, x, 1, F1 and q, then y confirms. The first e is neither y nor n at the add
    // question and leads to the print question, where the second e leaves.
    run("x1<f1>qyee");
    EXPECT_TRUE(s.shown(8, at_column(20, "Please enter \"Y\" or \"N\"")));
    EXPECT_EQ(s.row(6), at_column(20, "Is (Tiger7) the correct password (Y/N)"));
    EXPECT_EQ(s.row(7), at_column(20, "Add Selected Password to personal file (Y/N)"));
}

TEST_F(SingleSheet, NoAtTheConfirmationAsksForTheMainMenu) {
    s.select("Tiger7");
    // The blank is the key that "Press any key" waits for.
    run("n ");
    EXPECT_TRUE(back_to_main_menu);
    EXPECT_EQ(s.row(8), at_column(20, "You must first select a password using"));
    EXPECT_EQ(s.row(9), at_column(20, "Main Menu options (1-3), Press any key"));
    EXPECT_EQ(s.row(10), at_column(29, "for Main Menu Now"));
    EXPECT_EQ(s.printed(), "");
}

TEST_F(SingleSheet, WrongKeyAtThePrintQuestionIsAnsweredAndErased) {
    s.select("Tiger7");
    // The ? skips the application, x is refused at the print question, and e leaves it. The
    // message must have been shown once and be gone at the end.
    run("y?xe");
    EXPECT_TRUE(s.shown(12, at_column(20, "Please Enter \"P\" or \"E\"")));
    EXPECT_EQ(s.row(12), "");
}

TEST_F(SingleSheet, EmptySelectionIsReportedAndNothingElseHappens) {
    s.put("Selected.dat", "  \r\n");
    // No key is typed: the method must return without asking a question.
    run("");
    EXPECT_FALSE(back_to_main_menu);
    EXPECT_TRUE(s.shown(12, at_column(20, "NO PASSWORD IS CURRENTLY SELECTED")));
}

// A pair that the personal file cannot hold as it is, because a quoted field
// ends at the first double quote and a record at its line end.
struct RefusedCase {
    const char* label;
    // The raw bytes of Selected.dat, its outer quotes included.
    const char* selected_dat;
    // The application's name as typed; the test adds the keys before and after it.
    const char* keys;
    const char* message;
};

// Reports show the label alone, so the quotes and line ends of the other fields do not clutter
// them.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }

class RefusedPair : public SingleSheet, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPair, IsNotWrittenAndThePrintQuestionFollows) {
    // Written with put, because the exact bytes matter: a case may have a quote or a line end
    // within the password.
    s.put("Selected.dat", GetParam().selected_dat);
    s.put("PerPass.dat", "\"old\",\"Kept\"\r\n");
    // The two leading y confirm the password and ask to add it, the later y accepts the pair, and
    // p prints. A refused pair is still printed; only the record is left out.
    run(std::string("yy") + GetParam().keys + "<enter>yp");
    EXPECT_EQ(s.get("PerPass.dat"), "\"old\",\"Kept\"\r\n");
    EXPECT_TRUE(s.shown(15, at_column(10, GetParam().message)));
    EXPECT_FALSE(s.shown(15, at_column(10, "Adding Record to File ...")));
    EXPECT_FALSE(s.printed().empty());
}

// The quote is tried on both sides of the pair, since either field would be cut at it: ab"c
// written in quotes would read back as ab. The third password runs over a line end within its
// quotes and has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPair,
    ::testing::Values(
        RefusedCase{"QuoteInTheName", "\"Tiger7\"\r\n", "ab\"c", "Quotes Can Not Be Stored"},
        RefusedCase{"QuoteInThePassword", "\"ab\"cd\"\r\n", "Mail", "Quotes Can Not Be Stored"},
        RefusedCase{"LineEndInThePassword", "\"ab\r\ncd\"\r\n", "Mail", "Line Ends Can Not Be Stored"}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace corvamel
