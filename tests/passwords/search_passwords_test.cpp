// Searching by length and first letter: the criteria, the scan of the
// master file, the results in pages of three columns and the selection.
#include "passwords/passwords.hpp"

#include "password_screens.hpp"
#include "support/fatal_message.hpp"

namespace corvamel::testing {
namespace {

std::string head_row(int page) {
    return row_of({{27, "** Search Results **"}, {67, " Page # " + std::to_string(page)}});
}
std::string results_row(int count) {
    return row_at(22, " " + std::to_string(count) + "  Password(s) Match Your Criteria");
}
std::string slots_row(const std::string& a, const std::string& b = "", const std::string& c = "") {
    return row_of({{14, a}, {34, b}, {52, c}});
}
const std::string nothing_found_row = row_at(22, "No Password(s) Found");

class SearchPasswords : public PasswordScreens {
protected:
    // Length and letter answers, Y, then L to list.
    void search(const std::string& length, const std::string& letter, const std::string& then) {
        backend.type(length + "<enter>" + letter + "<enter>y" + then);
        search_passwords(console, files);
    }
};

const std::vector<std::string> mixed_master = {
    "ALPHA", "BRAVO1", "MANGO", "MELONS", "mangos", "  MAPLES ", "OCTOBER", "MOUNTAINEERING123", "", "PLUM",
};

TEST_F(SearchPasswords, CriteriaScreen) {
    write_master(mixed_master);
    console.show_soft_keys(true);
    search("6", "m", "e");
    const Rows asked = screen(2);
    EXPECT_EQ(asked[0], row_at(22, "**  Search Password Database  **"));
    EXPECT_EQ(asked[5], row_at(30, "Length of Password: ? 6"));
    EXPECT_EQ(asked[6], row_at(22, "Starting Character (Enter for None): ? m"));
    EXPECT_EQ(asked[8], row_at(22, "Is All Correct (Y/N)"));
    EXPECT_EQ(asked[24], "") << "the key line is hidden";
    const Rows results = last_screen();
    EXPECT_EQ(results[9], row_at(22, "Searching ...."));
    EXPECT_EQ(results[11], results_row(2));
    EXPECT_EQ(results[13], row_at(22, "(L)ist, (E)xit :"));
    EXPECT_FALSE(file_exists("Selected.dat"));
}

TEST_F(SearchPasswords, MatchesByLengthLetterOrBoth) {
    struct Case {
        const char* length;
        const char* letter;
        int count;
        std::vector<std::string> rows;  // screen rows 4 and 6
    };
    const Case cases[] = {
        // Lengths count the trimmed record; a lower-case record never meets a letter.
        {"6", "", 4, {slots_row("BRAVO1", "MELONS", "mangos"), slots_row("MAPLES")}},
        {"0", "m", 4, {slots_row("MANGO", "MELONS", "MAPLES"), slots_row("MOUNTAINEERING12")}},
        {"6", "M", 2, {slots_row("MELONS", "MAPLES"), ""}},
        {"", "o", 1, {slots_row("OCTOBER"), ""}},
        // A record longer than a slot matches its full length and shows cut.
        {"17", "", 1, {slots_row("MOUNTAINEERING12"), ""}},
        {"4.5", "", 1, {slots_row("PLUM"), ""}},  // the length is rounded half to even: 4
    };
    write_master(mixed_master);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.length) + "/" + c.letter);
        const std::size_t from = screen_count();
        const double start = backend.monotonic_seconds();
        search(c.length, c.letter, "l<enter>");
        const Rows page = screen_with(23, end_prompt_row, from);
        EXPECT_EQ(page[0], head_row(1));
        EXPECT_EQ(page[2], row_at(5, dotted_rule(true)));
        EXPECT_EQ(page[3], c.rows[0]);
        EXPECT_EQ(page[5], c.rows[1]);
        EXPECT_EQ(page[20], "") << "no page prompt";
        EXPECT_EQ(page[21], row_at(20, "Enter Password to Select"));
        EXPECT_EQ(screen(find_screen(23, end_prompt_row, from) - 1)[11], results_row(c.count));
        EXPECT_EQ(last_screen()[22], row_at(20, "No Password Has Been Selected"));
        // The Enter at the end of the list is the last key: the closing
        // message stays its full 2 seconds.
        EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
    }
    EXPECT_FALSE(file_exists("Selected.dat"));
}

TEST_F(SearchPasswords, CriteriaThatMatchNothing) {
    write_master(mixed_master);
    // Two letters never equal a first character; a negative length is a
    // criterion no record meets.
    for (auto [length, letter] : {std::pair{"0", "ma"}, {"-5", ""}, {"3", ""}, {"0", "z"}}) {
        SCOPED_TRACE(std::string(length) + "/" + letter);
        const double start = backend.monotonic_seconds();
        search(length, letter, "");
        const Rows found = last_screen();
        EXPECT_EQ(found[9], row_at(22, "Searching ...."));
        EXPECT_EQ(found[11], nothing_found_row);
        // No key follows the Y: the message stays its full 2 seconds.
        EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
    }
}

TEST_F(SearchPasswords, NoCriteriaAsksAgain) {
    write_master(mixed_master);
    backend.type("0<enter><enter>y<enter><enter>y6<enter><enter>n");
    search_passwords(console, files);

    const std::size_t invalid = find_screen(12, row_at(22, "Invallid  Criteria"));
    const Rows shown = screen(invalid);
    EXPECT_EQ(shown[9], row_at(22, "Searching ...."));
    EXPECT_EQ(shown[12], row_at(22, " Please Try Again"));
    // Drawn again from scratch, and an empty length is no criterion either.
    const Rows again = screen(invalid + 1);
    EXPECT_EQ(again[5], row_at(30, "Length of Password: ?"));
    EXPECT_EQ(again[11], "");
    find_screen(12, row_at(22, "Invallid  Criteria"), invalid + 1);

    // Keys typed ahead end the pause at once; alone, the message stays for
    // 3 seconds (55 timer ticks), and then the criteria screen, drawn from
    // scratch, waits for a length that never comes.
    const std::size_t from = screen_count();
    const double start = backend.monotonic_seconds();
    backend.type("0<enter><enter>y");
    EXPECT_EQ(fatal_message([&] { search_passwords(console, files); }), "Input past end of file");
    EXPECT_NEAR(backend.monotonic_seconds() - start, 55 / 18.2065, 1e-9) << "a 3-second pause";
    const Rows asked = screen(find_screen(12, row_at(22, "Invallid  Criteria"), from) + 1);
    EXPECT_EQ(asked[11], "");
    EXPECT_EQ(asked[12], "");
    EXPECT_EQ(asked[5], row_at(30, "Length of Password: ?"));
}

TEST_F(SearchPasswords, AnyKeyButYEndsWithNothingFound) {
    write_master(mixed_master);
    for (const char* key : {"n", "N", "x", "<enter>"}) {
        SCOPED_TRACE(key);
        const double start = backend.monotonic_seconds();
        backend.type(std::string("6<enter><enter>") + key);
        search_passwords(console, files);
        const Rows found = last_screen();
        EXPECT_EQ(found[9], "") << "no search was made";
        EXPECT_EQ(found[11], nothing_found_row);
        EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
    }
}

TEST_F(SearchPasswords, FifteenHundredMatchesAreShownInFullPages) {
    write_master(numbered("A", 1500));
    // 55 full pages of 27, then a last page of 15.
    std::string keys = "l";
    for (int page = 1; page <= 55; ++page) keys += "<enter>";
    search("0", "a", keys + "<enter>");

    EXPECT_EQ(screen_with(21, last_password_row(27, 1500))[3], slots_row("A0001", "A0002", "A0003"));
    const Rows page55 = screen_with(21, last_password_row(1485, 1500));
    EXPECT_EQ(page55[0], head_row(55));
    EXPECT_EQ(page55[19], slots_row("A1483", "A1484", "A1485"));
    const Rows last = screen_with(23, end_prompt_row);
    EXPECT_EQ(last[0], head_row(56));
    EXPECT_EQ(last[2], row_at(5, dotted_rule(false)));
    EXPECT_EQ(last[3], slots_row("A1486", "A1487", "A1488"));
    EXPECT_EQ(last[11], slots_row("A1498", "A1499", "A1500"));
    EXPECT_EQ(last[13], "");
}

TEST_F(SearchPasswords, MatchPastFifteenHundredStopsTheSearch) {
    write_master(numbered("A", 1501));
    search("0", "A", "");
    // Each line end on row 24 moves the screen up: the lines end on rows 21-23.
    const Rows stopped = last_screen();
    EXPECT_EQ(stopped[20], row_at(2, "More than 2000 Passwords Match"));
    EXPECT_EQ(stopped[21], row_at(2, "Your Criteria, Begin New Search"));
    EXPECT_EQ(stopped[22], row_at(2, "From the Main Menu."));
    EXPECT_EQ(stopped[23], "");
    EXPECT_EQ(stopped[5], row_at(22, "Is All Correct (Y/N)")) << "moved up three rows";
    EXPECT_NEAR(backend.monotonic_seconds(), 109 / 18.2065, 1e-9) << "a 6-second pause";
    EXPECT_FALSE(has_screen(14, row_at(22, "(L)ist, (E)xit :"))) << "no results";
    EXPECT_FALSE(file_exists("Selected.dat"));
}

TEST_F(SearchPasswords, PagesOfNineRows) {
    struct Case {
        int matches;
        int ninth_row_slots;  // 0: no page prompt
    };
    for (const Case c : {Case{27, 3}, Case{26, 2}, Case{4, 0}}) {
        SCOPED_TRACE(c.matches);
        write_master(numbered("W", c.matches));
        const std::size_t from = screen_count();
        search("5", "", "l<enter><enter>");
        if (c.ninth_row_slots > 0) {
            const Rows first = screen_with(23, page_prompt_row, from);
            EXPECT_EQ(first[0], head_row(1));
            EXPECT_EQ(first[2], row_at(5, dotted_rule(true)));
            for (int row = 0; row < 8; ++row) {
                const int slot = row * 3 + 1;
                EXPECT_EQ(first[static_cast<std::size_t>(3 + 2 * row)],
                          slots_row(numbered("W", 1, slot)[0], numbered("W", 1, slot + 1)[0],
                                    numbered("W", 1, slot + 2)[0]));
                EXPECT_EQ(first[static_cast<std::size_t>(4 + 2 * row)], "");
            }
            EXPECT_EQ(first[19], c.ninth_row_slots == 3 ? slots_row("W0025", "W0026", "W0027")
                                                        : slots_row("W0025", "W0026"));
            EXPECT_EQ(first[20], last_password_row(c.matches, c.matches));
            EXPECT_EQ(first[21], row_at(23, "Enter Password to Select"));
            // Enter: a second page with only its head, then the end of the list.
            const Rows second = screen_with(23, end_prompt_row, from);
            EXPECT_EQ(second[0], head_row(2));
            EXPECT_EQ(second[2], row_at(5, dotted_rule(false)));
            for (int row = 4; row <= 21; ++row) EXPECT_EQ(second[static_cast<std::size_t>(row - 1)], "");
        } else {
            const Rows only = screen_with(23, end_prompt_row, from);
            EXPECT_EQ(only[3], slots_row("W0001", "W0002", "W0003"));
            EXPECT_EQ(only[5], slots_row("W0004"));
            EXPECT_EQ(only[7], "");
            EXPECT_EQ(only[20], "");
            // The slots past the last match hold code 0, shown as blank
            // cells; the closing message has moved the screen up one row.
            const std::string row = console.screen().row_codes(5);
            EXPECT_EQ(row.substr(13, 16), "W0004" + std::string(11, ' '));
            EXPECT_EQ(row.substr(33, 16), std::string(16, '\0'));
            EXPECT_EQ(row.substr(51, 16), std::string(16, '\0'));
        }
    }
}

TEST_F(SearchPasswords, LastPasswordOfALaterPage) {
    write_master(numbered("W", 55));
    search("5", "", "l<enter><enter><enter>");
    EXPECT_EQ(screen_with(21, last_password_row(27, 55))[0], head_row(1));
    const Rows second = screen_with(21, last_password_row(54, 55));
    EXPECT_EQ(second[0], head_row(2));
    EXPECT_EQ(second[3], slots_row("W0028", "W0029", "W0030"));
    EXPECT_EQ(second[19], slots_row("W0052", "W0053", "W0054"));
    EXPECT_EQ(screen_with(23, end_prompt_row)[3], slots_row("W0055"));
}

TEST_F(SearchPasswords, SelectionIsRecorded) {
    struct Case {
        int matches;  // 27: typed at the page prompt; 4: at the end of the list
        const char* typed;
        const char* recorded;
    };
    const Case cases[] = {
        {27, "pick me", "PICK ME"},
        {27, "end", "END"},
        {4, "pick me", "pick me"},
        {4, "\"  Two, words \"", "  Two, words "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        write_master(numbered("W", c.matches));
        search("5", "", std::string("l") + c.typed + "<enter>");
        EXPECT_EQ(file_bytes("Selected.dat"), "\"" + std::string(c.recorded) + "\"\r\n");
        // The message's line end on row 24 moved the screen up a row.
        const Rows shown = last_screen();
        EXPECT_EQ(shown[22], row_at(20, std::string(c.recorded) + " Has Been Selected"));
        EXPECT_EQ(shown[23], "");
    }
}

TEST_F(SearchPasswords, MissingMasterFileStopsBeforeTheCriteria) {
    EXPECT_THROW(
        {
            try {
                search("6", "", "");
            } catch (const FatalError& error) {
                EXPECT_STREQ(error.what(), "File not found");
                throw;
            }
        },
        FatalError);
    EXPECT_EQ(screen_count(), 0u);
}

}  // namespace
}  // namespace corvamel::testing
