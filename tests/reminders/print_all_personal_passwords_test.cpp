// The sheet of all pairs, compared whole with the printed bytes it must give.
#include <gtest/gtest.h>

#include "reminders/reminders.hpp"
#include "reminders/reminder_session.hpp"

namespace corvamel {
namespace {

using reminders_test::fixture;
using reminders_test::ReminderSession;

// Each case drives one run: NAME.dat goes into a fresh session as PerPass.dat, the sheet is
// printed, and the bytes the printer received must equal NAME.prn exactly. The fault tests build
// their own sessions and catch the fatal stop instead.
struct SheetCase {
    const char* name;  // fixture pair: NAME.dat is the personal file, NAME.prn the printed bytes
    const char* shows;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SheetCase; without it a failing case would be listed as raw bytes.
void PrintTo(const SheetCase& c, std::ostream* out) { *out << c.name << ": " << c.shows; }

class AllPairsSheet : public ::testing::TestWithParam<SheetCase> {};

TEST_P(AllPairsSheet, PrintsTheFixtureBytes) {
    ReminderSession s;
    s.put("PerPass.dat", fixture(std::string(GetParam().name) + ".dat"));
    print_all_personal_passwords(s.console, s.files, s.printer);
    EXPECT_EQ(s.printed(), fixture(std::string(GetParam().name) + ".prn")) << GetParam().shows;
    EXPECT_TRUE(s.shown(21, " Loading Print Routines.."));
    EXPECT_TRUE(s.shown(22, " Printing...."));
}

// A page holds 19 entries. The closing row after exactly 19 therefore needs a second page, and 20
// entries put one entry there. The lambda's results become test names, so fixture names must be
// unique and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, AllPairsSheet,
    ::testing::Values(
        SheetCase{"all_pairs_0", "an empty file: one page with the header and the closing row"},
        SheetCase{"all_pairs_1", "one entry, upper-cased, accented letters too"},
        SheetCase{"all_pairs_19", "19 entries, then a page with only the header and the closing row"},
        SheetCase{"all_pairs_20", "19 entries, then one on the second page"},
        SheetCase{"all_pairs_long",
                  "a 14-character password pushes For to the next line, a 25-character name the asterisk"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AllPairsSheetFaults, MissingPersonalFileStopsBeforeAnythingIsShownOrPrinted) {
    ReminderSession s;
    const auto print_all = [&] { print_all_personal_passwords(s.console, s.files, s.printer); };
    const testing::FatalStop stop = testing::fatal_stop(print_all);
    EXPECT_EQ(stop.message, "File not found");
    EXPECT_EQ(stop.cause, (s.folder / "PerPass.dat").string() +
                              " (no such file). No pair is kept yet: option 2 of the print menu adds one.");
    // These read the final screen, so blank rows show that neither progress text was left there.
    EXPECT_EQ(s.row(21), "");
    EXPECT_EQ(s.row(22), "");
    EXPECT_EQ(s.printed(), "");
}

TEST(AllPairsSheetFaults, OddNumberOfFieldsReadsPastTheEnd) {
    ReminderSession s;
    // Three fields make one whole pair and a password without its name, so reading the fourth
    // field runs into the end of the file.
    s.put("PerPass.dat", "\"one\",\"First\"\r\n\"two\"\r\n");
    const auto print_all = [&] { print_all_personal_passwords(s.console, s.files, s.printer); };
    EXPECT_EQ(testing::fatal_message(print_all), "Input past end of file");
}

}  // namespace
}  // namespace corvamel
