// Listing the master file: the choice, the pages of four columns from the
// start or from a letter, and the selection.
#include "passwords/passwords.hpp"

#include "password_screens.hpp"
#include "support/fatal_message.hpp"

namespace corvamel::testing {
namespace {

// The six blanks are part of the compared text: placed at column 22, the first visible letter
// lands on column 28.
const std::string exit_text = "      Type \"END\" To Exit";
std::string all_head_row(int page) {
    return row_of({{22, "** List All Records in File **"}, {67, " Page # " + std::to_string(page)}});
}
// `row_of` takes a braced list, so the row grows one record at a time, the text so far going back
// in at column 1. An empty string leaves its column blank: {"", "R0034"} puts R0034 at column 28.
// More than four entries would read past `columns`.
std::string records_row(const std::vector<std::string>& shown) {
    const int columns[] = {12, 28, 45, 60};
    std::string row;
    for (std::size_t i = 0; i < shown.size(); ++i) row = row_of({{1, row}, {columns[i], shown[i]}});
    return row;
}
const std::string choice_row = row_at(20, "List (A)ll, Start List at a Specific (L)etter");

// `run` queues its keys before the call, since the listing reads them as it goes and returns only
// when it is done. Screens and clock carry over between runs in one test, so tests with several
// runs compare against a starting screen or time.
class ListPasswords : public PasswordScreens {
protected:
    void run(const std::string& keys) {
        backend.type(keys);
        list_passwords(console, files);
    }
};

// This path shows records as they are stored: "  ab " keeps its leading blanks, so its letters
// start at column 14, and "Mixed" keeps its case.
TEST_F(ListPasswords, TenRecordsAsStored) {
    std::vector<std::string> master = numbered("R", 10);
    master[0] = "  ab ";
    master[5] = "Mixed";
    write_master(master);
    console.show_soft_keys(true);
    run("a<enter>");

    const Rows choice = screen(0);
    EXPECT_EQ(choice[0], row_at(22, "** List All Records Selection **"));
    EXPECT_EQ(choice[5], choice_row);
    // Row 25 is empty although the soft keys were switched on above, so the listing has to hide
    // the key line itself.
    EXPECT_EQ(choice[24], "");

    const Rows page = screen_with(23, end_prompt_row);
    EXPECT_EQ(page[0], all_head_row(1));
    EXPECT_EQ(page[1], row_at(22, exit_text));
    EXPECT_EQ(page[2], row_at(5, dotted_rule()));
    EXPECT_EQ(page[3], records_row({"  ab ", "R0002", "R0003", "R0004"}));
    EXPECT_EQ(page[4], "");
    EXPECT_EQ(page[5], records_row({"R0005", "Mixed", "R0007", "R0008"}));
    EXPECT_EQ(page[7], records_row({"R0009", "R0010"}));
    EXPECT_EQ(page[20], "") << "no page prompt";
    EXPECT_EQ(page[21], row_at(20, "Enter Password to Select"));
    EXPECT_EQ(last_screen()[22], row_at(20, "No Password Has Been Selected"));
    EXPECT_NEAR(backend.monotonic_seconds(), 36 / 18.2065, 1e-9) << "a 2-second pause";
    EXPECT_FALSE(file_exists("Selected.dat"));
}

// A page takes eight rows of four and one record more, 8 * 4 + 1 = 33, on every second row from 4
// to 20. A total of exactly 33 still brings a page prompt and then a second page with a head and
// no records.
TEST_F(ListPasswords, PagesOfThirtyThreeRecords) {
    for (int total : {33, 34}) {
        SCOPED_TRACE(total);
        write_master(numbered("R", total));
        // Taken before the run, so that the searches below cannot match a screen of the previous
        // total.
        const std::size_t from = screen_count();
        run("a<enter><enter>");
        const Rows first = screen_with(23, page_prompt_row, from);
        EXPECT_EQ(first[17], records_row({"R0029", "R0030", "R0031", "R0032"}));
        EXPECT_EQ(first[19], records_row({"R0033"}));
        EXPECT_EQ(first[20], last_password_row(33, total));
        EXPECT_EQ(first[21], row_at(23, "Enter Password to Select"));
        // The column position goes on over the new page.
        const Rows second = screen_with(23, end_prompt_row, from);
        EXPECT_EQ(second[0], all_head_row(2));
        EXPECT_EQ(second[2], row_at(5, dotted_rule()));
        EXPECT_EQ(second[3], total == 33 ? "" : records_row({"", "R0034"}));
    }
}

// Unlike the full list, this path shows records trimmed and in upper case. The letter only finds
// the starting point: "mango" meets M, and APRICOT is still listed because it comes later in the
// file.
TEST_F(ListPasswords, LetterPathStartsAtTheLetterAndTakesEveryRecordAfter) {
    write_master({"APPLE", "BANANA", "mango", "  MELON ", "NUT", "olive", "APRICOT"});
    run("lm<enter><enter>");

    const Rows asked = screen_with(8, row_at(20, "Enter Letter to list From (A-Z): ?"));
    EXPECT_EQ(asked[5], choice_row);
    const Rows page = screen_with(23, end_prompt_row);
    // " Page #" does not fit behind the title and goes to the next row.
    EXPECT_EQ(page[0], row_at(22, "** List All Records From the Letter M**"));
    EXPECT_EQ(page[1], row_of({{1, " Page # 1"}, {22, exit_text}}));
    EXPECT_EQ(page[2], row_at(5, dotted_rule()));
    EXPECT_EQ(page[3], records_row({"MANGO", "MELON", "NUT", "OLIVE"}));
    EXPECT_EQ(page[5], records_row({"APRICOT"}));
}

TEST_F(ListPasswords, LetterNoRecordBeginsWith) {
    write_master({"APPLE", "BANANA", "MANGO"});
    run("lq<enter><enter>");
    const Rows page = screen_with(23, end_prompt_row);
    EXPECT_EQ(page[0], row_at(22, "** List All Records From the Letter Q**"));
    for (int row = 4; row <= 21; ++row) EXPECT_EQ(page[static_cast<std::size_t>(row - 1)], "") << row;
}

// The page fills after 33 records shown, M0001 to M0033, but the total in the prompt is the whole
// file, 5 + 40 = 45. The skipped A records use up no slots.
TEST_F(ListPasswords, LetterPathCountsTheRecordsShown) {
    std::vector<std::string> master = numbered("A", 5);
    for (const std::string& record : numbered("M", 40)) master.push_back(record);
    write_master(master);
    run("lm<enter><enter><enter>");
    const Rows first = screen_with(23, page_prompt_row);
    EXPECT_EQ(first[3], records_row({"M0001", "M0002", "M0003", "M0004"}));
    EXPECT_EQ(first[20], last_password_row(33, 45));
    // Later pages have the head of the whole list.
    const Rows second = screen_with(23, end_prompt_row);
    EXPECT_EQ(second[0], all_head_row(2));
    EXPECT_EQ(second[1], row_at(22, exit_text));
    EXPECT_EQ(second[3], records_row({"", "M0034", "M0035", "M0036"}));
    EXPECT_EQ(second[5], records_row({"M0037", "M0038", "M0039", "M0040"}));
}

// Forty records are needed to get a page prompt at all; at the end of a list END would be taken as
// a password.
TEST_F(ListPasswords, EndAtAPagePromptLeavesWithoutASelection) {
    write_master(numbered("R", 40));
    for (const char* end : {"END", "end", "End"}) {
        SCOPED_TRACE(end);
        run(std::string("a") + end + "<enter>");
        // Nothing is shown after the answer.
        EXPECT_EQ(last_screen()[22], page_prompt_row);
    }
    EXPECT_FALSE(file_exists("Selected.dat"));
}

// An answer at a page prompt is recorded in upper case, one at the end of the list as typed.
// Comparing the whole file also shows that each selection replaces the one before, as the cases
// share one folder.
TEST_F(ListPasswords, SelectionIsRecorded) {
    struct Case {
        int total;  // 40: typed at the page prompt; 10: at the end of the list
        const char* typed;
        const char* recorded;
    };
    const Case cases[] = {
        {40, "pick", "PICK"},
        {10, "pick", "pick"},
        {10, "END", "END"},  // at the end of the list END is a password
        {10, "\"a, b \"", "a, b "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        write_master(numbered("R", c.total));
        run(std::string("a") + c.typed + "<enter>");
        EXPECT_EQ(file_bytes("Selected.dat"), "\"" + std::string(c.recorded) + "\"\r\n");
        const Rows shown = last_screen();
        // The recorded blanks show here too: "a, b " gives two blanks before "Has".
        EXPECT_EQ(shown[22], row_at(20, std::string(c.recorded) + " Has Been Selected"));
        EXPECT_EQ(shown[23], "");
    }
}

// Escape leaves from the choice screen with nothing further drawn; a wrong key shows a message on
// row 8, which is blanked while the choice stays in place.
TEST_F(ListPasswords, EscapeAndWrongKeysAtTheChoice) {
    write_master({"APPLE"});
    run("<esc>");
    EXPECT_EQ(screen_count(), 1u);

    run("x<esc>");
    const std::size_t wrong = find_screen(8, row_at(20, "Please Enter (A) or (L)"));
    EXPECT_EQ(screen(wrong + 1)[7], "");
    EXPECT_EQ(screen(wrong + 1)[5], choice_row);
    EXPECT_FALSE(file_exists("Selected.dat"));

    // Keys typed ahead end the pause at once; alone, the message stays for
    // 2 seconds (36 timer ticks), and then the choice waits for a key that
    // never comes.
    const std::size_t from = screen_count();
    const double start = backend.monotonic_seconds();
    // With no key left after x, the pause runs its full time and the next read raises the fatal
    // error, which is what ends this run.
    EXPECT_EQ(fatal_message([&] { run("x"); }), "Input past end of file");
    EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
    const Rows again = screen(find_screen(8, row_at(20, "Please Enter (A) or (L)"), from) + 1);
    EXPECT_EQ(again[7], "");
    EXPECT_EQ(again[5], choice_row);
}

// No master file is written here. The Escape lets the run return normally if the stop does not
// come, so the test fails instead of running out of keys.
TEST_F(ListPasswords, MissingMasterFileStopsBeforeTheChoice) {
    try {
        run("<esc>");
        ADD_FAILURE() << "no stop";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    // No screen at all means the file is opened before the choice is drawn.
    EXPECT_EQ(screen_count(), 0u);
}

}  // namespace
}  // namespace corvamel::testing
