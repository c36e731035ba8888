// The random suggestion: its generator, the length question, the search
// runs and the offer, as the user sees them.
#include "passwords/passwords.hpp"
#include "passwords/random_generator.hpp"

#include "password_screens.hpp"
#include "support/fatal_message.hpp"

namespace corvamel::testing {
namespace {

const std::string title_row = row_at(22, "** Search for Random Password **");
const std::string length_prompt_row = row_at(22, "Allowed in Password: ?");
const std::string choice_row = row_at(22, "(S)ave, Try (A)gain, (M)enu");
const std::string refused_row = row_at(22, "Please Enter a Value");

// The password shown after "How About: ", without its filling blanks.
std::string offered(const Rows& screen) {
    const std::string& row = screen[10];
    const std::string head = std::string(21, ' ') + "How About: ";
    if (row.rfind(head, 0) != 0) return "<no offer: " + row + ">";
    return row.substr(head.size());
}

class SuggestRandomPassword : public PasswordScreens {
protected:
    void run(const std::string& keys) {
        backend.type(keys);
        suggest_random_password(console, files, random);
    }
    RandomGenerator random;
};

TEST_F(SuggestRandomPassword, LengthScreenAndEndInAnyCase) {
    write_master({"CAT"});
    console.show_soft_keys(true);
    for (const char* end : {"END", "end", "End"}) run(std::string(end) + "<enter>");
    // Each call left at once: the one screen, shown alike three times.
    ASSERT_EQ(screen_count(), 1u);
    const Rows asked = screen(0);
    EXPECT_EQ(asked[0], title_row);
    EXPECT_EQ(asked[5], row_at(22, "Enter Max Characters"));
    EXPECT_EQ(asked[6], length_prompt_row);
    EXPECT_EQ(asked[24], "");
    EXPECT_FALSE(file_exists("Selected.dat"));
}

TEST_F(SuggestRandomPassword, RefusedLengths) {
    write_master({"AB", "ABCDEFGHIJKLMNO"});
    // 15.5 rounds half to even: 16. A text that is no number gives 0.
    // No key follows the answer, so the message stays its full 2 seconds
    // (36 timer ticks); then the length screen waits for a key that never
    // comes.
    for (const char* answer : {"1", "16", "0", "-3", "abc", "15.5", "40000", ""}) {
        SCOPED_TRACE(answer);
        const std::size_t from = screen_count();
        const double start = backend.monotonic_seconds();
        EXPECT_EQ(fatal_message([&] { run(std::string(answer) + "<enter>"); }), "Input past end of file");
        EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
        const std::size_t refused = find_screen(9, refused_row, from);
        EXPECT_EQ(screen(refused)[9], row_at(22, " Between 2 and 15"));
        // Then the length screen again, from scratch.
        EXPECT_EQ(screen(refused + 1)[8], "");
        EXPECT_EQ(screen(refused + 1)[9], "");
        EXPECT_EQ(screen(refused + 1)[6], length_prompt_row);
    }
}

TEST_F(SuggestRandomPassword, AcceptedLengths) {
    write_master({"AB", "ABC", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOPQ"});
    struct Case {
        const char* answer;
        std::size_t max;
    };
    // The number the answer begins with, rounded half to even.
    for (const Case c : {Case{"2", 2}, Case{"15", 15}, Case{"2.5", 2}, Case{"3x", 3}, Case{" 1 4 ", 14}}) {
        SCOPED_TRACE(c.answer);
        for (int draw = 0; draw < 5; ++draw) {
            backend.set_time_of_day(36000.0f + static_cast<float>(draw) * 7.31f);
            const std::size_t from = screen_count();
            run(std::string(c.answer) + "<enter>m");
            const Rows offer = screen_with(12, choice_row, from);
            EXPECT_EQ(offer[8].substr(0, 32), row_at(22, "Searching ."));
            const std::string password = offered(offer);
            EXPECT_FALSE(password.empty());
            EXPECT_LE(password.size(), c.max) << password;
        }
    }
}

TEST_F(SuggestRandomPassword, OfferHoldsTheWholeSlotAndIsSavedWithItsBlanks) {
    write_master({"CAT", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP", "", "   "});
    run("5<enter>s");
    const Rows offer = screen_with(12, choice_row);
    EXPECT_EQ(offer[10], row_at(22, "How About: CAT"));
    EXPECT_EQ(file_bytes("Selected.dat"), "\"CAT             \"\r\n");
    EXPECT_EQ(last_screen()[13], row_at(20, "CAT              Has Been Selected"));
    EXPECT_NEAR(backend.monotonic_seconds(), 55 / 18.2065, 1e-9) << "a 3-second pause";
}

TEST_F(SuggestRandomPassword, RunThatCannotSucceedIsNotStarted) {
    struct Case {
        std::string master;
        const char* length;
    };
    const Case cases[] = {
        {"", "15"},
        {records({"", "   ", ""}), "15"},
        {records({"ABCDEFGHIJ"}), "5"},
        // Cut to a slot, 16 characters are always too long.
        {records({"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQRSTU"}), "15"},
    };
    // No key follows the length: the message stays its full 2 seconds (36
    // timer ticks), and then the length is asked again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.master);
        write_master_bytes(c.master);
        const std::size_t from = screen_count();
        const double start = backend.monotonic_seconds();
        EXPECT_EQ(fatal_message([&] { run(std::string(c.length) + "<enter>"); }), "Input past end of file");
        EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
        const std::size_t none = find_screen(11, row_at(22, "No Password(s) Found"), from);
        EXPECT_EQ(screen(none)[8], "") << "no search run";
        EXPECT_EQ(screen(none + 1)[10], "");
        EXPECT_EQ(screen(none + 1)[6], length_prompt_row);
    }
    // A longer maximum then finds the password.
    write_master_bytes(records({"ABCDEFGHIJ"}));
    run("5<enter>12<enter>m");
    EXPECT_EQ(offered(screen_with(12, choice_row)), "ABCDEFGHIJ");
}

TEST_F(SuggestRandomPassword, AgainWithTheSameLengthClearsSixRows) {
    write_master({"CAT", "DOG", "COW", "ABCDEFGHIJKLMNOPQRS"});
    run("5<enter>aym");
    const std::size_t question = find_screen(14, row_at(22, "Use Same Length Criteria (Y/N)"));
    const Rows again = screen(question + 1);
    EXPECT_EQ(again[0], title_row) << "not cleared";
    EXPECT_EQ(again[8], row_at(22, "Searching ."));
    for (int row : {10, 13, 14}) EXPECT_EQ(again[static_cast<std::size_t>(row - 1)], "") << row;
    EXPECT_EQ(again[11], choice_row);
    EXPECT_NE(offered(again), "");
}

TEST_F(SuggestRandomPassword, AgainWithANewLength) {
    write_master({"CAT", "DOG"});
    run("5<enter>a?nend<enter>");
    const Rows wrong = screen_with(15, row_at(22, "Please Enter \"Y\" or \"N\""));
    EXPECT_EQ(wrong[13], row_at(22, "Use Same Length Criteria (Y/N)"));
    const Rows asked = screen(find_screen(15, wrong[14]) + 1);
    EXPECT_EQ(asked[14], "");
    EXPECT_EQ(asked[13], wrong[13]);
    // N: the length screen from scratch.
    const Rows length = last_screen();
    EXPECT_EQ(length[6], length_prompt_row);
    EXPECT_EQ(length[10], "");
    EXPECT_EQ(length[13], "");

    // Keys typed ahead end the pause at once; alone, the message stays for
    // a second (18 timer ticks), and then the question waits for a key that
    // never comes.
    const std::size_t from = screen_count();
    const double start = backend.monotonic_seconds();
    EXPECT_EQ(fatal_message([&] { run("5<enter>a?"); }), "Input past end of file");
    EXPECT_NEAR(backend.monotonic_seconds() - start, 18 / 18.2065, 1e-9) << "a 1-second pause";
    EXPECT_EQ(screen(find_screen(15, wrong[14], from) + 1)[14], "");
}

TEST_F(SuggestRandomPassword, WrongKeyOffersTheSamePasswordAgain) {
    std::vector<std::string> master;
    for (char a = 'A'; a <= 'Z'; ++a) master.push_back(std::string(3, a));
    write_master(master);

    run("5<enter>m");
    const std::uint32_t after_one_run = random.state();
    const std::string first_offer = offered(last_screen());

    random = RandomGenerator();
    const std::size_t from = screen_count();
    run("5<enter>xm");
    const std::size_t wrong = find_screen(15, row_at(22, "Please Enter \"S\", \"A\", Or \"M\""), from);
    const Rows again = screen(wrong + 1);
    EXPECT_EQ(again[14], "");
    EXPECT_EQ(offered(again), first_offer);
    EXPECT_EQ(random.state(), after_one_run) << "no new draw";

    // Alone, the key's message stays for 2 seconds (36 timer ticks).
    const double start = backend.monotonic_seconds();
    EXPECT_EQ(fatal_message([&] { run("5<enter>x"); }), "Input past end of file");
    EXPECT_NEAR(backend.monotonic_seconds() - start, 36 / 18.2065, 1e-9) << "a 2-second pause";
}

// The draws of the search runs, worked out apart from the program: the
// number of counted (non-empty) draws each run makes.
std::vector<int> counted_draws(RandomGenerator random, const std::vector<std::string>& lines, std::size_t max,
                               int runs) {
    std::vector<std::string> candidates;
    for (const std::string& line : lines) {
        std::string slot = trim(line).substr(0, 16);
        slot.resize(16, ' ');
        candidates.push_back(trim(slot));
    }
    candidates.resize(lines.size() + 1, std::string(16, '\0'));
    std::vector<int> counted;
    for (int run = 0; run < runs; ++run) {
        int count = 0;
        for (;;) {
            const float r = random.next_random();
            const std::string& candidate =
                candidates[static_cast<std::size_t>(std::floor(static_cast<float>(lines.size() + 1) * r))];
            if (candidate.empty()) continue;
            ++count;
            if (candidate.size() <= max) break;
        }
        counted.push_back(count);
    }
    return counted;
}

TEST_F(SuggestRandomPassword, DotAfterEveryFiftyOneCountedDraws) {
    // One short password among many long ones and blank lines: the runs
    // take many draws.
    std::vector<std::string> master(300, "ABCDEFGHIJKLMNOPQRSTUVWX");
    for (std::size_t i = 0; i < master.size(); i += 3) master[i] = "";
    master[150] = "OK";
    write_master(master);
    backend.set_time_of_day(45678.91f);

    RandomGenerator seeded = random;
    seeded.reseed_from_clock(45678.91f);
    const std::vector<int> draws = counted_draws(seeded, master, 2, 2);
    ASSERT_GT(draws[0] + draws[1], 102) << "the fixture should need two dots or more";

    run("2<enter>aym");
    // The draw counter is kept from the first run to the second.
    const int first_dots = draws[0] / 51;
    const int second_dots = (draws[0] % 51 + draws[1]) / 51;
    const std::size_t question = find_screen(14, row_at(22, "Use Same Length Criteria (Y/N)"));
    EXPECT_EQ(screen(question)[8], row_at(22, "Searching ." + std::string(static_cast<std::size_t>(first_dots), '.')));
    EXPECT_EQ(last_screen()[8], row_at(22, "Searching ." + std::string(static_cast<std::size_t>(second_dots), '.')));
    EXPECT_EQ(offered(last_screen()), "OK");
}

TEST_F(SuggestRandomPassword, StopsOnAMissingOrOverfullMasterFile) {
    try {
        run("end<enter>");
        ADD_FAILURE() << "no stop";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }
    write_master(numbered("P", 32767));
    try {
        run("end<enter>");
        ADD_FAILURE() << "no stop";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Overflow");
    }
    EXPECT_EQ(screen_count(), 0u);
}

}  // namespace
}  // namespace corvamel::testing
