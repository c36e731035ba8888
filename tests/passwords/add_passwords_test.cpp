// Adding passwords: the entry screen, the confirmation, the duplicate test
// and the append, as the user sees them and as they land in the master file.
#include "passwords/passwords.hpp"

#include "password_screens.hpp"
#include "support/fatal_message.hpp"

namespace corvamel::testing {
namespace {

const std::string title = row_at(19, "** Enter New Password(s) to the Master File **");
const std::string quit_line = row_at(19, "            Type \"END\" to Quit");
const std::string prompt_row = row_at(25, "Password: ?");
const std::string confirm_row = row_at(25, "Is all Correct (Y/N)");

std::string ref_row(int count) { return row_at(25, "Ref # " + std::to_string(count)); }

class AddPasswords : public PasswordScreens {
protected:
    void run(const std::string& keys) {
        backend.type(keys);
        add_passwords(console, files);
    }
};

TEST_F(AddPasswords, EmptyMasterFileCountsFromZeroAndAppendsUpperCased) {
    write_master_bytes("");
    console.show_soft_keys(true);
    run("NewPass1<enter>yend<enter>");

    const Rows first = screen(0);
    EXPECT_EQ(first[0], title);
    EXPECT_EQ(first[1], quit_line);
    EXPECT_EQ(first[5], ref_row(0));
    EXPECT_EQ(first[6], prompt_row);
    EXPECT_EQ(first[24], "") << "the key line is hidden";

    const Rows confirm = screen(1);
    EXPECT_EQ(confirm[6], row_at(25, "Password: ? NewPass1"));
    EXPECT_EQ(confirm[9], confirm_row);

    // No message after an append: the entry screen again, with the new count.
    const Rows again = screen(2);
    EXPECT_EQ(again[5], ref_row(1));
    EXPECT_EQ(again[6], prompt_row);
    EXPECT_EQ(again[9], "");
    EXPECT_EQ(screen_count(), 3u);
    EXPECT_EQ(file_bytes("PassMast.arc"), "NEWPASS1\r\n");
}

TEST_F(AddPasswords, NewPasswordIsTheLastLineAndTheCountGoesOn) {
    write_master({"ZEBRA", "APPLE"});
    run("mIxEd9<enter>Yother<enter>yEnd<enter>");
    EXPECT_EQ(file_bytes("PassMast.arc"), records({"ZEBRA", "APPLE", "MIXED9", "OTHER"}));
    EXPECT_EQ(screen(0)[5], ref_row(2));
    EXPECT_EQ(last_screen()[5], ref_row(4));
}

TEST_F(AddPasswords, NewPasswordIsNotGluedOntoALastLineWithoutALineEnd) {
    // A master file saved by an editor that leaves the last line unended.
    write_master_bytes("ALPHA\r\nBRAVO");
    run("charlie<enter>ybravo<enter>y<enter>end<enter>");
    EXPECT_EQ(file_bytes("PassMast.arc"), records({"ALPHA", "BRAVO", "CHARLIE"}));
    EXPECT_TRUE(has_screen(17, row_of({{28, "* bravo * Already Exists in File"}})));
    EXPECT_EQ(last_screen()[5], ref_row(3));
}

TEST_F(AddPasswords, AMasterFileWithUnixLineEndsGetsRecordsOfTheirOwn) {
    // Saved by an editor with line feeds alone: one line by the reading rules,
    // "A\nB\n". The first add must not glue itself onto it, or the second
    // "zz" would not be found as a duplicate.
    write_master_bytes("A\nB\n");
    run("zz<enter>yzz<enter>y<enter>end<enter>");
    EXPECT_EQ(file_bytes("PassMast.arc"), std::string("A\nB\n\0\r\nZZ\r\n", 11));
    EXPECT_TRUE(has_screen(17, row_of({{28, "* zz * Already Exists in File"}})));
    EXPECT_EQ(last_screen()[5], ref_row(2));
}

TEST_F(AddPasswords, DuplicateShowsTheAnswerAsTypedAndLeavesTheFile) {
    const std::string master = records({"ALPHA", "  BRAVO ", "CHARLIE"});
    write_master_bytes(master);
    run("bravo<enter>y end<enter>");

    const Rows duplicate = screen_with(19, row_at(30, "Press Any Key To Retry"));
    EXPECT_EQ(duplicate[15], row_at(28, "Duplicate Password"));
    EXPECT_EQ(duplicate[16], row_at(28, "* bravo * Already Exists in File"));
    EXPECT_EQ(duplicate[9], confirm_row);
    // Any key goes back to a fresh entry screen, the count unchanged.
    EXPECT_EQ(last_screen()[15], "");
    EXPECT_EQ(last_screen()[5], ref_row(3));
    EXPECT_EQ(file_bytes("PassMast.arc"), master);
}

TEST_F(AddPasswords, DuplicateTestUpperCasesAndTrimsTheRecordToo) {
    // A master file edited by hand can hold records in lower or mixed case,
    // with blanks around them: they are compared as the answer is, accented
    // letters too (code 129, u with diaeresis, against its capital, 154).
    struct Case {
        const char* record;
        const char* typed;
    };
    for (const Case c : {Case{"mango", "MANGO"}, Case{"mango", "Mango"}, Case{"MaNgO", "mAnGo"},
                         Case{"  mango ", "MANGO"}, Case{"\x81" "ber", "\xc3\x9c" "BER"}}) {
        SCOPED_TRACE(c.typed);
        const std::string master = records({"ALPHA", c.record, "ZULU"});
        write_master_bytes(master);
        const std::size_t from = screen_count();
        run(std::string(c.typed) + "<enter>y end<enter>");
        const Rows duplicate = screen_with(19, row_at(30, "Press Any Key To Retry"), from);
        EXPECT_EQ(duplicate[16], row_at(28, "* " + std::string(c.typed) + " * Already Exists in File"));
        EXPECT_EQ(file_bytes("PassMast.arc"), master);
    }
}

TEST_F(AddPasswords, QuotedAnswerKeepsItsBlanksAndStillCountsAsTheBareText) {
    write_master({"CHARLIE"});
    // Stored with its blanks; then the bare text, and a quoted form of an
    // existing record, are both duplicates.
    run("\"  delta \"<enter>yDelta<enter>y \" charlie\"<enter>y end<enter>");
    EXPECT_EQ(file_bytes("PassMast.arc"), records({"CHARLIE", "  DELTA "}));

    const std::size_t first = find_screen(17, row_at(28, "* Delta * Already Exists in File"));
    const std::size_t second = find_screen(17, row_at(28, "*  charlie * Already Exists in File"), first + 1);
    EXPECT_LT(first, second);
}

TEST_F(AddPasswords, EndInAnyLetterCaseLeaves) {
    for (const char* end : {"END", "end", "End"}) {
        SCOPED_TRACE(end);
        write_master({"ALPHA"});
        run(std::string(end) + "<enter>");
        EXPECT_EQ(file_bytes("PassMast.arc"), records({"ALPHA"}));
    }
}

TEST_F(AddPasswords, EmptyAnswerIsRefused) {
    write_master({"ALPHA"});
    // Blanks alone are removed by the typed answer: empty too; between
    // double quotes they are kept, and still count as empty.
    run("<enter>   <enter>\"   \"<enter>end<enter>");
    const std::size_t first = find_screen(10, row_at(25, "You Must Enter At Least One Character"));
    const std::size_t second = find_screen(10, row_at(25, "You Must Enter At Least One Character"), first + 1);
    find_screen(10, row_at(25, "You Must Enter At Least One Character"), second + 1);
    EXPECT_EQ(file_bytes("PassMast.arc"), records({"ALPHA"}));

    // Keys typed ahead end the pause at once; alone, the message stays for
    // 2 seconds (36 timer ticks), and then a fresh entry screen waits for
    // an answer that never comes.
    const std::size_t from = screen_count();
    const double start = backend.monotonic_seconds();
    EXPECT_EQ(fatal_message([&] { run("<enter>"); }), "Input past end of file");
    EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
    const Rows again = screen(find_screen(10, row_at(25, "You Must Enter At Least One Character"), from) + 1);
    EXPECT_EQ(again[9], "");
    EXPECT_EQ(again[6], prompt_row);
}

TEST_F(AddPasswords, WrongKeyAtTheConfirmationAsksAgainInPlace) {
    write_master({"ALPHA"});
    run("secret<enter>xnsecret<enter>?yend<enter>");

    const Rows wrong = screen_with(14, row_at(15, "Please Hit \"Y\" or \"N\""));
    EXPECT_EQ(wrong[9], confirm_row);
    // The message is blanked and the question written again over the
    // unchanged screen: the typed answer is still there.
    const Rows asked_again = screen(find_screen(14, wrong[13]) + 1);
    EXPECT_EQ(asked_again[13], "");
    EXPECT_EQ(asked_again[6], row_at(25, "Password: ? secret"));
    EXPECT_EQ(asked_again[9], confirm_row);

    // n drops the answer.
    const Rows dropped = screen_with(14, row_at(15, "Please Re-Enter it Correctly"));
    EXPECT_EQ(dropped[6], row_at(25, "Password: ? secret"));
    // The second time, y after a wrong key appends.
    EXPECT_EQ(file_bytes("PassMast.arc"), records({"ALPHA", "SECRET"}));

    // Alone, each message stays for 2 seconds (36 timer ticks); then it is
    // blanked and the question asked again, or the entry screen drawn anew.
    struct Case {
        const char* key;
        const char* message;
        int prompt_row;  // the row that waits next: the question, or the password
        const std::string& prompt;
    };
    for (const Case& c : {Case{"x", "Please Hit \"Y\" or \"N\"", 10, confirm_row},
                          Case{"n", "Please Re-Enter it Correctly", 7, prompt_row}}) {
        SCOPED_TRACE(c.key);
        const std::size_t from = screen_count();
        const double start = backend.monotonic_seconds();
        EXPECT_EQ(fatal_message([&] { run(std::string("secret<enter>") + c.key); }), "Input past end of file");
        EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
        const Rows after = screen(find_screen(14, row_at(15, c.message), from) + 1);
        EXPECT_EQ(after[13], "");
        EXPECT_EQ(after[static_cast<std::size_t>(c.prompt_row - 1)], c.prompt);
    }
}

TEST_F(AddPasswords, MissingMasterFileStops) {
    try {
        run("end<enter>");
        FAIL() << "no stop";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    EXPECT_EQ(screen_count(), 0u);
}

TEST_F(AddPasswords, FullMasterFileStopsWithOverflowBeforeWriting) {
    // 32,767 records is the most a 16-bit count can hold; a 32,768th line
    // would leave a master file that no function could count.
    const std::string master = records(numbered("P", 32767));
    write_master_bytes(master);
    try {
        run("another<enter>y");
        FAIL() << "no stop";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Overflow");
    }
    EXPECT_EQ(screen(0)[5], ref_row(32767));
    EXPECT_EQ(file_bytes("PassMast.arc"), master);
}

}  // namespace
}  // namespace corvamel::testing
