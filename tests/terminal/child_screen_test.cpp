// The emulated terminal of a child: what the child writes, read back as the
// program's screen model; the keys typed on the real terminal as the
// child's modes want them.
#include "terminal/child_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "terminal/child_keys.hpp"

namespace corvamel {
namespace {

const Colours program{7, 1};

Screen start_screen() {
    Screen screen;
    screen.blank_text_area(program);
    screen.blank_row(25, program);
    const std::string text = "Enter Dos Command > ? x";
    for (std::size_t i = 0; i < text.size(); ++i) screen.at(14, 25 + int(i)) = Cell{std::uint8_t(text[i]), program};
    screen.at(3, 1) = Cell{0x01, Colours{14, 4}};  // a smiley in yellow on red
    screen.cursor_row = 15;
    screen.cursor_column = 1;
    return screen;
}

std::string text_of(const Screen& screen, int row) {
    std::string text = screen.row_codes(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(ChildScreen, StartsAsTheProgramsPictureAndWritesInItsColours) {
    ChildScreen child(start_screen(), program, 25);
    Screen picture = child.picture();
    EXPECT_EQ(picture, start_screen()) << "every cell, glyphs and colours, as the program drew it";
    EXPECT_EQ(picture.cursor_row, 15);
    EXPECT_EQ(picture.cursor_column, 1);
    EXPECT_TRUE(picture.cursor_visible);

    child.write("plain \x1b[31mred\x1b[1m bold\x1b[0;7m reverse\x1b[0;38;5;203m 256\x1b[0;38;2;0;0;170m rgb\x1b[0m");
    picture = child.picture();
    EXPECT_EQ(text_of(picture, 15), "plain red bold reverse 256 rgb");
    struct Expected {
        int column;
        Colours colours;
    };
    for (const Expected& e : {Expected{1, program}, Expected{7, {4, 1}}, Expected{11, {12, 1}}, Expected{16, {1, 7}},
                              Expected{24, {12, 1}}, Expected{28, {1, 1}}}) {
        EXPECT_EQ(picture.at(15, e.column).colours, e.colours) << "column " << e.column;
    }
    // An erase leaves blanks in the pen's background.
    child.write("\r\n\x1b[46m\x1b[K\x1b[0m");
    picture = child.picture();
    EXPECT_EQ(picture.at(16, 80).colours.background, 3);
    EXPECT_EQ(picture.at(17, 1).colours, program);
}

TEST(ChildScreen, CharactersAsTheCodePageShowsThem) {
    ChildScreen child(start_screen(), program, 25);
    // Line drawing, Latin letters with and without a code page glyph, a
    // curly quote, a wide character and one with no look-alike.
    child.write("\x1b(0lqk\x1b(B \xc3\xa9 \xc5\x91 \xe2\x80\x9c \xe4\xb8\xad| \xe2\x98\x83");
    EXPECT_EQ(child.picture().row_codes(15).substr(0, 15), "\xDA\xC4\xBF \x82 o \" ? | ?");
}

TEST(ChildScreen, ScrollsItsWholeScreenAndKeepsItsAlternateOneApart) {
    ChildScreen child(start_screen(), program, 25);
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += std::to_string(i) + "\r\n";
    child.write(lines + "LAST");
    Screen picture = child.picture();
    EXPECT_EQ(text_of(picture, 1), "7");
    EXPECT_EQ(text_of(picture, 24), "30");
    EXPECT_EQ(text_of(picture, 25), "LAST") << "the child's terminal has all 25 rows";
    EXPECT_EQ(picture.cursor_row, 25);
    EXPECT_EQ(picture.cursor_column, 5);

    // Its alternate screen starts blank and goes, the screen under it back.
    child.write("\x1b[?1049h\x1b[HFULL SCREEN\x1b[?25l");
    picture = child.picture();
    EXPECT_EQ(text_of(picture, 1), "FULL SCREEN");
    EXPECT_EQ(text_of(picture, 25), "");
    EXPECT_FALSE(picture.cursor_visible);
    child.write("\x1b[?1049l\x1b[?25h");
    picture = child.picture();
    EXPECT_EQ(text_of(picture, 25), "LAST");
    EXPECT_EQ(picture.cursor_row, 25);

    // A scroll region: only its rows move.
    child.write("\x1b[5;7r\x1b[7;1H\n\n");
    picture = child.picture();
    EXPECT_EQ(text_of(picture, 4), "10");
    EXPECT_EQ(text_of(picture, 5), "13");
    EXPECT_EQ(text_of(picture, 6), "");
    EXPECT_EQ(text_of(picture, 8), "14");
}

TEST(ChildScreen, TwentyFourRowsAndAResize) {
    ChildScreen child(start_screen(), program, 24);
    child.write("\x1b[24;1Hbottom");
    Screen picture = child.picture();
    EXPECT_EQ(text_of(picture, 24), "bottom");
    EXPECT_EQ(picture.row_codes(25), start_screen().row_codes(25)) << "row 25 is the program's";
    child.resize(25);
    EXPECT_EQ(text_of(child.picture(), 24), "bottom");
    child.write("\x1b[25;1Hlast row");
    child.resize(24);  // the cursor on the last row: the top row goes
    picture = child.picture();
    EXPECT_EQ(text_of(picture, 24), "last row");
    EXPECT_EQ(text_of(picture, 23), "bottom");
    EXPECT_EQ(picture.cursor_row, 24);
}

TEST(ChildScreen, KeysAsTheChildsModesAskAndItsAnswers) {
    ChildScreen child(start_screen(), program, 25);
    child.type("a\x1b[A\r");
    EXPECT_EQ(child.take_input(), "a\x1b[A\r");
    child.write("\x1b[?1h");  // application cursor keys
    child.type("\x1b[A\x1b[1;5C\x1bOH");
    EXPECT_EQ(child.take_input(), "\x1bOA\x1b[1;5C\x1bOH");
    child.write("\x1b[6n");  // the cursor position report goes to the child
    EXPECT_EQ(child.take_input(), "\x1b[15;1R");
}

TEST(ChildKeys, TheSpecialKeysOfEveryTerminalFamily) {
    struct Case {
        const char* bytes;
        int key;
        int modifiers;
    };
    const Case cases[] = {
        {"\x1b[A", VTERM_KEY_UP, 0},          {"\x1bOB", VTERM_KEY_DOWN, 0},
        {"\x1b[1;5D", VTERM_KEY_LEFT, 4},     {"\x1b[1;2C", VTERM_KEY_RIGHT, 1},
        {"\x1bOd", VTERM_KEY_LEFT, 4},        {"\x1b[H", VTERM_KEY_HOME, 0},
        {"\x1b[1~", VTERM_KEY_HOME, 0},       {"\x1b[7~", VTERM_KEY_HOME, 0},
        {"\x1b[8^", VTERM_KEY_END, 4},        {"\x1b[2~", VTERM_KEY_INS, 0},
        {"\x1b[3;5~", VTERM_KEY_DEL, 4},      {"\x1b[6~", VTERM_KEY_PAGEDOWN, 0},
        {"\x1bOP", VTERM_KEY_FUNCTION(1), 0}, {"\x1b[11~", VTERM_KEY_FUNCTION(1), 0},
        {"\x1b[[E", VTERM_KEY_FUNCTION(5), 0}, {"\x1b[24~", VTERM_KEY_FUNCTION(12), 0},
        {"\x1b[2$", VTERM_KEY_INS, 1},        {"\x1b[Z", VTERM_KEY_TAB, 1},
    };
    for (const Case& c : cases) {
        const std::vector<TypedPiece> pieces = split_typed_keys(c.bytes);
        ASSERT_EQ(pieces.size(), 1u) << c.bytes + 1;
        EXPECT_EQ(pieces[0].key, c.key) << c.bytes + 1;
        EXPECT_EQ(pieces[0].modifiers, c.modifiers) << c.bytes + 1;
    }
    // Text, Alt+key, sequences of no key and a cut-off one pass as they came.
    for (const char* bytes : {"plain text\r", "\x1bx", "\x1b[200~", "\x1b[?1;2c", "\x1b[", "\x1b[1;5"}) {
        std::string passed;
        for (const TypedPiece& piece : split_typed_keys(bytes)) {
            EXPECT_EQ(piece.key, 0) << bytes;
            passed += piece.bytes;
        }
        EXPECT_EQ(passed, bytes);
    }
    // Keys among text keep their places.
    const std::vector<TypedPiece> mixed = split_typed_keys("ab\x1b[Ac");
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].bytes, "ab");
    EXPECT_EQ(mixed[1].key, VTERM_KEY_UP);
    EXPECT_EQ(mixed[2].bytes, "c");
}

}  // namespace
}  // namespace corvamel
