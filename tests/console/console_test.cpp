// The console's write, key line, keyboard and pause rules, on the model.
#include <gtest/gtest.h>

#include "console/child_output.hpp"
#include "console/console.hpp"
#include "support/scripted_backend.hpp"
#include "console/screen_text.hpp"

namespace corvamel {
namespace {

struct ConsoleTest : ::testing::Test {
    ScriptedBackend backend;
    // Members are built in the order they are declared, so the backend has to stand above the
    // console that is constructed on it.
    Console console{backend};

    // Blanks at the end of a row are left out of this text, so an empty row compares equal to "".
    // Blanks in front are kept.
    std::string row(int r) const { return screen_row_text(console.screen(), r); }
    std::pair<int, int> cursor() const { return {console.screen().cursor_row, console.screen().cursor_column}; }
};

TEST_F(ConsoleTest, TextThatDoesNotFitStartsOnTheNextRow) {
    console.move_to(3, 75);
    console.write_text("ABCDEF");  // exactly the six columns left
    EXPECT_EQ(row(3), std::string(74, ' ') + "ABCDEF");
    console.move_to(5, 75);
    // From column 75 there is room for 80 - 75 + 1 = 6 characters. The seventh moves the whole
    // text down rather than splitting it.
    console.write_text("ABCDEFG");  // one more than fits
    EXPECT_EQ(row(5), "");
    EXPECT_EQ(row(6), "ABCDEFG");
    EXPECT_EQ(cursor(), std::make_pair(6, 8));
}

TEST_F(ConsoleTest, TextEndingInColumn80AndALineEndMakeOneLineEnd) {
    console.move_to(3, 1);
    // The text leaves the cursor behind column 80, and the line end then moves down one row.
    // Wrapping at once and ending the line as well would give row 5.
    console.write_line(std::string(80, 'x'));
    EXPECT_EQ(cursor(), std::make_pair(4, 1));
    console.move_to(1, 1);
    console.write_text(std::string(85, 'y'));  // from column 1 no line end first; wraps
    EXPECT_EQ(row(1), std::string(80, 'y'));
    EXPECT_EQ(row(2), "yyyyy");
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsTheTextAreaButNotTheKeyLine) {
    console.define_soft_key(4, "Sort\r");
    console.show_soft_keys(true);
    console.move_to(1, 1);
    console.write_text("first");
    console.move_to(24, 1);
    console.write_line("last");
    EXPECT_EQ(row(23), "last");
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(cursor(), std::make_pair(24, 1));
    // The arrow is the label's carriage return. It takes three bytes in UTF-8, so these 35 bytes
    // cover 33 columns.
    EXPECT_EQ(row(25).substr(0, 35), "1       2       3       4Sort←  5");
}

TEST_F(ConsoleTest, TabToAndWriteSpaces) {
    console.move_to(2, 30);
    console.tab_to(12);  // beyond: a line end, then 11 blanks
    EXPECT_EQ(cursor(), std::make_pair(3, 12));
    console.tab_to(12);  // already there: nothing
    EXPECT_EQ(cursor(), std::make_pair(3, 12));
    console.tab_to(0);  // column 0 means column 1
    EXPECT_EQ(cursor(), std::make_pair(4, 1));
    console.tab_to(85);  // 85 modulo 80
    EXPECT_EQ(cursor(), std::make_pair(4, 5));
    console.move_to(6, 70);
    console.write_spaces(20);  // target 90 -> 10, on the next row
    EXPECT_EQ(cursor(), std::make_pair(7, 10));
    // A negative count writes nothing and doesn't move the cursor back.
    console.write_spaces(-4);
    EXPECT_EQ(cursor(), std::make_pair(7, 10));
}

// The text written at once on `whole`, and on `by_character` as a child's
// output puts it, a character at a time, after the rule of a text that
// does not fit the rest of its row.
void write_at_once_and_by_character(Console& whole, Console& by_character, const std::string& text) {
    whole.write_text(text);
    const int left = screen_columns + 1 - by_character.screen().cursor_column;
    if (by_character.screen().cursor_column != 1 && static_cast<int>(text.size()) > left) by_character.line_end();
    ChildOutput(by_character).feed(text);
}

// Whole texts against the same texts put a character at a time (after the
// rule of a text that does not fit), as a child's output is: from every
// column, with lengths that fit, fill the row
// to column 80 or wrap, on rows that scroll, and behind a cursor left in
// column 81.
TEST_F(ConsoleTest, TextsAndBlanksMatchCharacterByCharacter) {
    ScriptedBackend other_backend;
    Console other{other_backend};
    for (int row : {1, 23, 24}) {
        for (int column = 1; column <= screen_columns; ++column) {
            for (int length : {0, 1, 2, 5, 16, 79, 80, 81, 100}) {
                std::string text;
                for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
                for (Console* c : {&console, &other}) {
                    c->clear_screen();
                    c->move_to(row, column);
                    if (column == 80) c->write_text("z");  // the cursor behind the row
                }
                write_at_once_and_by_character(console, other, text);
                SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column) + " length " +
                             std::to_string(length));
                ASSERT_TRUE(console.screen() == other.screen());
                ASSERT_EQ(cursor(), std::make_pair(other.screen().cursor_row, other.screen().cursor_column));
                for (int to : {1, 12, 60, 80}) {
                    console.tab_to(to);
                    if (other.screen().cursor_column > to) other.line_end();
                    while (other.screen().cursor_column < to) ChildOutput(other).feed(" ");
                    ASSERT_TRUE(console.screen() == other.screen()) << "tab_to " << to;
                    ASSERT_EQ(cursor(), std::make_pair(other.screen().cursor_row, other.screen().cursor_column));
                }
            }
        }
    }
}

// Texts of many rows, written at once, against the same text character by
// character, on a screen full of other text in other colours: from every
// row (25 too, with the key line off), from columns either side of the
// fit rule, with lengths about the rows left before the first scroll and
// about a whole text area, and records of kilobytes as the listing writes
// them. The cells, the cursor and the scrolls counted must all agree.
TEST_F(ConsoleTest, LongTextsMatchCharacterByCharacter) {
    ScriptedBackend other_backend;
    Console other{other_backend};
    std::uint32_t seed = 2600;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    const int lengths[] = {81, 159, 160, 161, 400, 1839, 1840, 1841, 1919, 1920, 1921, 2000, 3413, 4900};
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column : {1, 2, 40, 80}) {
            for (int length : lengths) {
                std::string text;
                for (int i = 0; i < length; ++i) text += static_cast<char>('!' + next() % 94);
                const bool keys_shown = row % 2 == 0 && row != key_line_row;
                for (Console* c : {&console, &other}) {
                    c->show_soft_keys(keys_shown);
                    c->set_colours(7, 1);
                    c->clear_screen();
                    for (int r = 1; r <= (keys_shown ? text_rows : screen_rows); ++r) {
                        c->move_to(r, 1);
                        c->write_text(std::string(r % 3 == 0 ? 80 : 10 * r % 80, static_cast<char>('A' + r)));
                    }
                    c->set_colours(14, 4);
                    c->move_to(row == key_line_row && keys_shown ? text_rows : row, column);
                }
                write_at_once_and_by_character(console, other, text);
                SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column) + " length " +
                             std::to_string(length));
                ASSERT_TRUE(console.screen() == other.screen());
                ASSERT_EQ(cursor(), std::make_pair(other.screen().cursor_row, other.screen().cursor_column));
                ASSERT_EQ(console.screen().scroll_count, other.screen().scroll_count);
                // And the next text goes on from where the long one stopped.
                console.write_line("next");
                other.write_line("next");
                ASSERT_TRUE(console.screen() == other.screen());
            }
        }
    }
}

TEST_F(ConsoleTest, MoveToOutsideTheScreenIsAnIllegalFunctionCall) {
    for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {1, 81}, {26, 1}}) {
        try {
            console.move_to(r, c);
            // Reached only if the call returned without throwing.
            FAIL() << r << "," << c;
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "Illegal function call");
        }
    }
    console.move_to(25, 1);  // allowed while the key line is off
    // Once the key line is shown, row 25 belongs to it and the same position becomes illegal.
    console.show_soft_keys(true);
    EXPECT_THROW(console.move_to(25, 1), FatalError);
}

TEST_F(ConsoleTest, KeyLineOfTheMainMenuSoftKeys) {
    console.set_colours(7, 1);
    console.define_soft_key(2, "Backup\r");
    console.define_soft_key(3, "Restore\r");
    console.define_soft_key(4, "Sort\r");
    console.define_soft_key(5, "Clean\r");
    console.show_soft_keys(true);
    const Screen& s = console.screen();
    std::string codes = s.row_codes(25);
    // Each of the ten keys takes 8 columns: its number, up to 6 label characters and a blank.
    // "Backup" fills its 6, so its carriage return is cut off, and "Restore" loses its e. Shorter
    // labels still have room for the return, shown as code 1b.
    std::string expected = "1       2Backup 3Restor 4Sort\x1b  5Clean\x1b 6       7       8       9       10      ";
    EXPECT_EQ(codes, expected);
    const Colours normal{7, 1}, label{0, 7};
    for (int column = 1; column <= 80; ++column) {
        // Runs from 0, the key's number, through 1 to 6, the label, to 7, the gap. The label
        // colours cover all six columns even when the text is shorter, but keys without a text
        // stay in the normal colours.
        const int in_key = (column - 1) % 8;
        const int key = (column - 1) / 8 + 1;
        const bool is_label = key >= 2 && key <= 5 && in_key >= 1 && in_key <= 6;
        EXPECT_EQ(s.at(25, column).colours, is_label ? label : normal) << "column " << column;
    }
    // Switching the key line off blanks the whole row, not just the labels.
    console.show_soft_keys(false);
    EXPECT_EQ(s.row_codes(25), std::string(80, ' '));
}

TEST_F(ConsoleTest, SoftKeyLabelsShowControlCharactersAsSymbolsAndCutTheText) {
    console.define_soft_key(1, std::string("\a\b\t\n\v\f", 6));
    console.define_soft_key(10, "ABCDEFGHIJKLMNOPQRST");
    console.show_soft_keys(true);
    const std::string codes = console.screen().row_codes(25);
    // Each control character takes one column and shows one symbol. The label begins at index 1,
    // behind the one-digit key number.
    EXPECT_EQ(codes.substr(1, 6), std::string("\x0e\xfe\x1a\x3c\x7f\x16"));
    // Key 10 starts at column 73 and its number takes two columns, which leaves five for the label
    // instead of six. The last column stays blank.
    EXPECT_EQ(codes.substr(74, 6), "ABCDE ");
}

TEST_F(ConsoleTest, SoftKeyTextIsDeliveredOneCharacterPerRead) {
    console.define_soft_key(4, "Sort\r");
    backend.type("<f4><f4>");
    std::string got;
    // Five reads use up the text of the first F4. The second F4 is still queued and answers the
    // read_line below, where its carriage return acts as Enter.
    for (int i = 0; i < 5; ++i) got += console.read_key();
    EXPECT_EQ(got, "Sort\r");
    console.write_text("Option");
    EXPECT_EQ(console.read_line(), "Sort");
}

TEST_F(ConsoleTest, SoftKeyTextLongerThan15IsCut) {
    console.define_soft_key(1, "ABCDEFGHIJKLMNOPQRST");
    backend.type("<f1><enter>");
    // The soft key keeps 15 characters, more than its label can show; the limit here applies to
    // what is typed, not to the key line.
    EXPECT_EQ(console.read_line(), "ABCDEFGHIJKLMNO");
}

TEST_F(ConsoleTest, KeysWithoutACharacterReadAsCodeZero) {
    backend.type("<up><f7><c-left>");
    // The result is a string of length 1 holding a zero byte, not an empty string. F7 has no text
    // defined, so it reads like the other keys without a character.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(console.read_key(), std::string(1, '\0'));
}

TEST_F(ConsoleTest, PauseCountsTicksAndAKeyEndsItWithoutBeingTaken) {
    console.pause(4);
    // The seconds are turned into whole ticks at 18.2065 a second and rounded to the nearest: 4
    // seconds are 72.83 ticks and become 73, 2 seconds are 36.41 and become 36.
    EXPECT_NEAR(backend.monotonic_seconds(), 73 / 18.2065, 1e-9);
    backend.set_monotonic(0);
    console.pause(2);
    EXPECT_NEAR(backend.monotonic_seconds(), 36 / 18.2065, 1e-9);
    backend.set_monotonic(100);
    // The key arrives half a second into the pause. The clock stops there, and the read that
    // follows gets the key without any more time passing, so the pause left it in the queue.
    backend.type_at(100.5, "x");
    console.pause(2);
    EXPECT_DOUBLE_EQ(backend.monotonic_seconds(), 100.5);
    EXPECT_EQ(console.read_key(), "x");
    EXPECT_DOUBLE_EQ(backend.monotonic_seconds(), 100.5);
}

TEST_F(ConsoleTest, ReadLineEchoesAndEndsWithALineEnd) {
    console.move_to(16, 19);
    console.write_text("    Option (1-7) :");
    backend.type("ab<bs>c<enter>");
    EXPECT_EQ(console.read_line(), "ac");
    // The prompt's 18 characters from column 19 begin with 4 blanks, hence 22 in front of
    // "Option". read_line itself adds the question mark and the blank.
    EXPECT_EQ(row(16), std::string(22, ' ') + "Option (1-7) :? ac");
    EXPECT_EQ(cursor(), std::make_pair(17, 1));
}

TEST_F(ConsoleTest, ReadLineEditingKeys) {
    struct Case {
        const char* keys;
        const char* answer;
    } cases[] = {
        {"abc<left><left>X<enter>", "aXc"},              // overwrite starts on
        {"abc<left><left><ins>X<enter>", "aXbc"},        // insert mode
        {"abc<home><del><enter>", "bc"},                 // Home, Del
        {"abc<home><end>d<enter>", "abcd"},              // End
        {"one two<c-left><c-end><enter>", "one"},        // Ctrl+Left, Ctrl+End
        {"one two<home><c-right>X<enter>", "one Xwo"},   // Ctrl+Right
        {"abc<esc>xy<enter>", "xy"},                     // Esc erases all
        {"ab<tab>c<enter>", "ab      c"},                // Tab to a multiple of 8
        {"<tab>c<home>X<enter>", "X       c"},           // at 0: 8 (X over one: leading blanks go)
        {"abcdefgh<tab>c<enter>", "abcdefgh        c"},  // at 8: a whole 8
        {"abcdefg<tab>c<enter>", "abcdefg c"},           // one short of 8: one
        {"ab<up><down><enter>", "ab"},                   // refused
        {"a<x1a><x00>b<enter>", "ab"},                   // Ctrl+Z and Ctrl+@ refused
        {"<f9>ok<enter>", "ok"},                         // a soft key without text
    };
    for (const Case& c : cases) {
        backend.type(c.keys);
        EXPECT_EQ(console.read_line(), c.answer) << c.keys;
    }
    EXPECT_EQ(backend.bells(), 4);
}

TEST_F(ConsoleTest, ReadLineRefusesThe256thCharacter) {
    // The extra character rings the bell and is dropped, but Enter still ends the line with the
    // 255 characters already taken.
    backend.type(std::string(256, 'a') + "<enter>");
    EXPECT_EQ(console.read_line().size(), 255u);
    EXPECT_EQ(backend.bells(), 1);
}

TEST_F(ConsoleTest, LongAnswerWrapsAndScrollsAtTheBottom) {
    console.move_to(24, 1);
    console.write_text("Name");
    backend.type(std::string(100, 'q') + "<enter>");
    EXPECT_EQ(console.read_line(), std::string(100, 'q'));
    // "Name? " leaves 74 columns, so 26 characters go to a second row. That wrap scrolls once and
    // the line end after Enter scrolls again, which puts an answer begun on row 24 on rows 22 and
    // 23.
    EXPECT_EQ(row(22), "Name? " + std::string(74, 'q'));
    EXPECT_EQ(row(23), std::string(26, 'q'));
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(cursor(), std::make_pair(24, 1));
}

// Where the cursor stands after each key echoed into an answer.
struct CursorRecorder : ScriptedBackend {
    std::vector<std::pair<int, int>> echoed;
    void present(const Screen& screen, Moment moment) override {
        // Other moments are passed on without being recorded, so the list holds the cursor
        // positions of echoed keys alone. The base class still gets each call and keeps its own
        // behaviour.
        if (moment == Moment::echo) echoed.emplace_back(screen.cursor_row, screen.cursor_column);
        ScriptedBackend::present(screen, moment);
    }
};

TEST(ReadLineCursor, StandsWhereTheNextCharacterGoes) {
    CursorRecorder backend;
    Console console(backend);
    console.move_to(10, 1);
    console.write_text(std::string(76, '-'));  // "? " in columns 77-78
    backend.type("ab<left>cd<bs><bs><end>");
    backend.type("<enter>");
    console.read_line();
    const std::vector<std::pair<int, int>> expected = {
        {10, 80},  // a
        {11, 1},   // b in column 80: the next character starts row 11
        {10, 80},  // Left: on the b
        {11, 1},   // c over the b
        {11, 2},   // d on row 11
        {11, 1},   // Backspace: behind the c in column 80
        {10, 80},  // Backspace: behind the a
        {10, 80},  // End
    };
    // Eight keys give eight entries; Enter adds none.
    EXPECT_EQ(backend.echoed, expected);

    // On row 24 the next row does not exist yet: the cursor stays behind column 80.
    CursorRecorder bottom;
    Console last_row(bottom);
    last_row.move_to(24, 1);
    // 77 characters and "? " fill 79 columns, so the x lands in column 80. Scrolling for a
    // character that may not come would be too early.
    last_row.write_text(std::string(77, '-'));
    bottom.type("x<enter>");
    last_row.read_line();
    EXPECT_EQ(bottom.echoed.front(), std::make_pair(24, 81));
}

TEST_F(ConsoleTest, RejectedAnswerIsAskedAgain) {
    // The comma without quotes makes the first line invalid, so read_line asks again and returns
    // the second one.
    backend.type("1,2<enter>12<enter>");
    EXPECT_EQ(console.read_line(), "12");
    EXPECT_EQ(row(1), "? 1,2");
    EXPECT_EQ(row(3), "Redo from start");
    EXPECT_EQ(row(4), "? 12");
    backend.type("40000<enter>7<enter>");
    console.move_to(10, 1);
    EXPECT_EQ(console.read_line_number(), 7);
    EXPECT_EQ(row(10), "? 40000");
    // A number out of range gets its own line before the usual "Redo from start", so the new
    // prompt comes one row lower than after a plain rejection.
    EXPECT_EQ(row(12), "Overflow");
    EXPECT_EQ(row(13), "Redo from start");
    EXPECT_EQ(row(14), "? 7");
}

TEST_F(ConsoleTest, CtrlTTogglesTheKeyLine) {
    console.define_soft_key(2, "Backup\r");
    backend.type("a<c-t>b<enter>");
    EXPECT_EQ(console.read_line(), "ab");
    EXPECT_EQ(row(25).substr(0, 9), "1       2");
    console.clear_screen();
    EXPECT_EQ(row(25).substr(0, 9), "1       2") << "the key line stays on";
}

TEST_F(ConsoleTest, CtrlCBreaksOffBehindTheTypedText) {
    console.write_text("Option");
    // Home puts the cursor on the a, yet the break mark must stand behind the c and not overwrite
    // the typed text.
    backend.type("abc<home><c-c>queued");
    backend.type_at(5, "k");
    EXPECT_THROW(console.read_line(), ProgramBreak);
    EXPECT_EQ(row(1), "Option? abc*Break*");
    console.report_break();  // drops the queued keys, then waits for one key
    // The clock shows that the wait lasted until the k at second 5; the queued letters would have
    // ended it at once.
    EXPECT_DOUBLE_EQ(backend.monotonic_seconds(), 5);
    EXPECT_EQ(row(2), "Press any key to return to system");
}

TEST_F(ConsoleTest, KeysDuringTheDelayBeforeTheKeyWaitAreNotTheAnswer) {
    // A key held down repeats every few hundredths of a second: none of the
    // repeats within the delay ends the program, the key pressed after it does.
    backend.type_at(0.05, "a");
    backend.type_at(0.10, "a");
    backend.type_at(0.15, "a");
    backend.type_at(2, "k");
    console.report_break();
    // A time of 0.05, 0.10 or 0.15 would mean that a repeated key had been taken as the answer.
    EXPECT_DOUBLE_EQ(backend.monotonic_seconds(), 2);
}

TEST_F(ConsoleTest, FatalReportOnAScreenAndInStreamMode) {
    backend.type("dropped");
    backend.type_at(3, "k");
    console.move_to(5, 1);
    console.write_text("work");
    // The report starts with a line end, so it leaves "work" alone and begins on row 6; the key
    // prompt follows two rows below.
    console.report_fatal(FatalError("File not found"));
    EXPECT_EQ(row(5), "work");
    EXPECT_TRUE(row(6).starts_with("File not found in module CORVAMEL at address "));
    // Only the length of the address is compared, since its digits may differ.
    EXPECT_EQ(row(6).size(), std::string("File not found in module CORVAMEL at address 0000:0000").size());
    EXPECT_EQ(row(8), "Press any key to return to system");

    ScriptedBackend stream;
    // Without a screen there is no key prompt and no wait: no key is scripted for this backend,
    // and row 4, where the prompt would stand, stays empty.
    stream.set_is_screen(false);
    Console plain(stream);
    plain.report_fatal(FatalError("Overflow"));
    EXPECT_TRUE(screen_row_text(plain.screen(), 2).starts_with("Overflow in module CORVAMEL"));
    EXPECT_EQ(screen_row_text(plain.screen(), 4), "");
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentColours) {
    console.set_colours(7, 1);
    console.clear_screen();
    EXPECT_EQ(console.screen().at(1, 1), (Cell{' ', {7, 1}}));
    // The clearing reaches the last cell of row 25 too, as the key line is off here.
    EXPECT_EQ(console.screen().at(25, 80), (Cell{' ', {7, 1}}));
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

}  // namespace
}  // namespace corvamel
