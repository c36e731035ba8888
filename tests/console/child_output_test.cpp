// A child's output as it lands on the screen model.
#include "console/child_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "support/scripted_backend.hpp"
#include "console/screen_text.hpp"

namespace corvamel {
namespace {

// Columns count from 1. A row filled to column 80 leaves the cursor at 81, behind the row, until
// another character or a line end moves it on.
struct Case {
    std::string name;
    // Each piece is one call of feed, so a character may be cut between two of them: x C3, then A9
    // y, must still give xéy.
    std::vector<std::string> pieces;  // the output, as it arrives from the pipe
    // Blanks at the end of a row are cut from this text: "$ " reads back as "$", and only cursor
    // column 3 shows that the blank was written.
    std::string row_1;                // screen text of row 1 afterwards
    std::string row_2;
    int cursor_row;
    int cursor_column;
};

// For the tabs, a stands in column 1, b in 9 and c in 17, which leaves the cursor at 18. Of the
// broken bytes, C3 before ( costs one ? and the ( is kept, while E0 80 AF together make a single
// ?.
TEST(ChildOutputTest, BytesLandAsAPlainTerminalShowsThem) {
    const Case cases[] = {
        {"plain text", {"dir listing"}, "dir listing", "", 1, 12},
        {"line feed starts the next row at column 1", {"ab\ncd"}, "ab", "cd", 2, 3},
        {"CR LF", {"ab\r\ncd\r\n"}, "ab", "cd", 3, 1},
        {"carriage return overwrites", {"abcdef\rXY"}, "XYcdef", "", 1, 3},
        {"backspace steps back", {"abc\b\bZ"}, "aZc", "", 1, 3},
        {"backspace stops at column 1", {"\b\bQ"}, "Q", "", 1, 2},
        {"tab goes to the next multiple of 8", {"a\tb\tc"}, "a       b       c", "", 1, 18},
        {"UTF-8 maps back to code page 437", {"caf\xC3\xA9 \xE2\x96\x88"}, "café █", "", 1, 7},
        {"UTF-8 split across reads", {"x\xC3", "\xA9y"}, "xéy", "", 1, 4},
        {"characters without a glyph and broken UTF-8 show as ?",
         {"\xE2\x82\xAC|\xFF|\xC3(|\xE0\x80\xAF"}, "?|?|?(|?", "", 1, 9},
        {"escape sequences are dropped", {"\x1B[1;31mred\x1B[0m \x1B]0;title\x07ok"}, "red ok", "", 1, 7},
        {"bell and other control codes show nothing", {"a\x07\x01\x7F" "b"}, "ab", "", 1, 3},
        {"a full row wraps only when the next character comes",
         {std::string(80, 'w')}, std::string(80, 'w'), "", 1, 81},
        {"a full row then a line end makes no blank row", {std::string(80, 'w') + "\nx"}, std::string(80, 'w'),
         "x", 2, 2},
        {"a full row then more text wraps", {std::string(80, 'w') + "xy"}, std::string(80, 'w'), "xy", 2, 3},
        {"what a child draws on its own alternate screen goes with it",
         {"ls\r\n\x1B[?1049h\x1B[Hfull\r\nscreen", "\x1B[?1049l$ "}, "ls", "$", 2, 3},
        {"the older alternate screens, and several modes at once",
         {"a\x1B[?47hX\x1B[?47lb\x1B[?1;1047hY\x1B[?1047l\x1B[?25hc"}, "abc", "", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedBackend backend;
        Console console(backend);
        // The colours are set before the clear because the clear fills the cells with the current
        // ones.
        console.set_colours(7, 1);
        console.clear_screen();
        ChildOutput output(console);
        for (const std::string& piece : c.pieces) output.feed(piece);
        output.finish();
        EXPECT_EQ(screen_row_text(console.screen(), 1), c.row_1);
        EXPECT_EQ(screen_row_text(console.screen(), 2), c.row_2);
        EXPECT_EQ(console.screen().cursor_row, c.cursor_row);
        EXPECT_EQ(console.screen().cursor_column, c.cursor_column);
        // A dropped sequence such as ESC[1;31m must not change the colours either, so this cell
        // stays 7 on 1.
        EXPECT_EQ(console.screen().at(1, 1).colours, (Colours{7, 1}));
    }
}

TEST(ChildOutputTest, AnUnfinishedCharacterAtTheEndShowsAsQuestionMark) {
    ScriptedBackend backend;
    Console console(backend);
    ChildOutput output(console);
    // E2 96 begins a three-byte character, as in E2 96 88. With the third byte missing, finish
    // puts one ? for the two bytes together.
    output.feed("ok\xE2\x96");
    output.finish();
    EXPECT_EQ(screen_row_text(console.screen(), 1), "ok?");
}

TEST(ChildOutputTest, OutputOnRow24ScrollsTheTextAreaAndLeavesTheKeyLine) {
    ScriptedBackend backend;
    Console console(backend);
    console.define_soft_key(2, "Backup\r");
    console.show_soft_keys(true);
    // Taken once the keys are shown, so that the comparison at the end finds any change the
    // scrolling makes to row 25.
    const std::string key_line = console.screen().row_codes(25);
    console.move_to(24, 1);
    console.write_text("before");
    ChildOutput output(console);
    // Two line feeds on row 24 scroll twice: "before" goes from 24 to 23 and then 22, "line one"
    // ends on 23, and "line two" stays on 24 as no line feed follows it.
    output.feed("\nline one\nline two");
    output.finish();
    EXPECT_EQ(screen_row_text(console.screen(), 22), "before");
    EXPECT_EQ(screen_row_text(console.screen(), 23), "line one");
    EXPECT_EQ(screen_row_text(console.screen(), 24), "line two");
    EXPECT_EQ(console.screen().row_codes(25), key_line);
    EXPECT_EQ(console.screen().cursor_row, 24);
}

}  // namespace
}  // namespace corvamel
