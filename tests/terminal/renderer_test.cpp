// The renderer's frames played back on a test terminal: whatever the change,
// the terminal must end up showing exactly the model.
#include "terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

#include "app/run_program.hpp"
#include "support/scripted_backend.hpp"
#include "support/vt_interpreter.hpp"

namespace corvamel {
namespace {

using test::VtInterpreter;

// The foreground comes first, then the background, both as colour numbers.
const Colours grey_on_blue{7, 1};
const Colours black_on_grey{0, 7};

// Puts one cell per character on a single row and does not wrap, so the caller must keep the text
// within column 80. The cast keeps codes above 127 from turning negative where char is signed. The
// cursor of the model is not moved.
void write_at(Screen& screen, int row, int column, std::string_view text, Colours colours = grey_on_blue) {
    for (char c : text) screen.at(row, column++) = Cell{static_cast<std::uint8_t>(c), colours};
}

// A screen like the program's: grey on blue, text on a few rows, a key line.
Screen sample_screen() {
    Screen screen;
    screen.blank_text_area(grey_on_blue);
    screen.blank_row(25, grey_on_blue);
    write_at(screen, 1, 29, "** Corvamel 1.0 **");
    write_at(screen, 8, 19, "1.  Search for a Password by Length and\\or Begining Letter");
    write_at(screen, 16, 23, "Option (1-7) :? ");
    // Labels rows 2, 5, 8 and so on to 23, each with its own number, so that a row scrolled to the
    // wrong place shows up as a mismatch.
    for (int row = 2; row <= 24; row += 3) write_at(screen, row, 1, "row " + std::to_string(row));
    write_at(screen, 25, 1, "1");
    write_at(screen, 25, 2, "Backup", black_on_grey);
    write_at(screen, 25, 9, "2");
    return screen;
}

// The terminal as the renderer left it after drawing `screen`.
struct Terminal {
    VtInterpreter vt;
    // What the renderer remembers of the terminal from one frame to the next; it has to stay with
    // the same vt for the whole test.
    TerminalState state;
    Screen shown;
    RenderOptions options;
    // The length of the last frame only; each show() overwrites it, so a test must read it before
    // drawing again.
    std::size_t bytes = 0;

    explicit Terminal(int rows = screen_rows, int columns = screen_columns) : vt(rows, columns) {
        // A terminal with fewer rows than the screen gets the text rows alone, without the key
        // line; a larger one still gets no more than the screen's own rows.
        options.rows = rows >= screen_rows ? screen_rows : text_rows;
    }

    void show(const Screen& wanted) {
        // The frame is worked out from the difference between `shown` and `wanted`, so `shown` may
        // be updated only afterwards. Set earlier, the two would be equal and the change would be
        // lost.
        const std::string out = frame(shown, wanted, state, options);
        bytes = out.size();
        vt.write(out);
        shown = wanted;
    }
};

// Compares the terminal with the model, code 0 showing as a blank.
::testing::AssertionResult shows(const VtInterpreter& vt, const Screen& wanted, int rows = screen_rows) {
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= screen_columns; ++column) {
            Cell expected = wanted.at(row, column);
            if (expected.ch == 0) expected.ch = ' ';
            const Cell& got = vt.at(row, column);
            if (!(got == expected)) {
                char message[160];
                std::snprintf(message, sizeof message, "cell %d,%d: terminal has %d in %d/%d, model %d in %d/%d", row,
                              column, got.ch, got.colours.foreground, got.colours.background, expected.ch,
                              expected.colours.foreground, expected.colours.background);
                return ::testing::AssertionFailure() << message;
            }
        }
    }
    // Output the test terminal did not understand fails the check even when all cells are right.
    if (!vt.unknown().empty()) return ::testing::AssertionFailure() << "unexpected output: " << vt.unknown().front();
    if (vt.cursor_visible() != wanted.cursor_visible) return ::testing::AssertionFailure() << "cursor visibility";
    // The position counts only while the cursor is visible. The model may put it at column 81,
    // behind the last cell, where a terminal can only show it at column 80; hence the min.
    if (wanted.cursor_visible &&
        (vt.cursor_row() != wanted.cursor_row || vt.cursor_column() != std::min(wanted.cursor_column, 80)))
        return ::testing::AssertionFailure() << "cursor at " << vt.cursor_row() << "," << vt.cursor_column();
    return ::testing::AssertionSuccess();
}

struct Change {
    const char* what;
    std::function<void(Screen&)> apply;
    // The count must match exactly: a repaint in place of a scroll would leave the right cells on
    // the terminal, and only this number tells the two apart.
    int terminal_scrolls;  // scrolls the terminal must make
};

const Change changes[] = {
    {"nothing", [](Screen&) {}, 0},
    {"one character", [](Screen& s) { s.at(16, 39).ch = '7'; }, 0},
    {"scroll by one row",
     [](Screen& s) {
         s.scroll_text_area(grey_on_blue);
         write_at(s, 24, 1, "new last row");
     },
     1},
    {"scroll by three rows then a change above",
     [](Screen& s) {
         // Three rows up must cost three scrolls, with the edit on row 10 drawn over the text
         // already moved.
         for (int i = 0; i < 3; ++i) s.scroll_text_area(grey_on_blue);
         write_at(s, 10, 30, "moved text changed");
     },
     3},
    {"scroll past the whole text area",
     [](Screen& s) {
         // The model scrolls 30 times, but after 24 nothing of the old text area is left, so the
         // terminal is expected to scroll 24 times and no more.
         for (int i = 0; i < 30; ++i) s.scroll_text_area(Colours{14, 4});
         write_at(s, 24, 70, "bottom row");
     },
     24},
    {"key line change",
     [](Screen& s) {
         write_at(s, 25, 9, "3");
         write_at(s, 25, 10, "Restor", black_on_grey);
     },
     0},
    {"key line off", [](Screen& s) { s.blank_row(25, grey_on_blue); }, 0},
    {"colour change of a word", [](Screen& s) { write_at(s, 8, 19, "1.", Colours{15, 4}); }, 0},
    {"bright foreground and every background",
     [](Screen& s) {
         // Sixteen pairs of letters at columns 1, 4, 7 and so on to 46: each foreground from 0 to
         // 15 once, the backgrounds 0 to 7 twice.
         for (int c = 0; c < 16; ++c) write_at(s, 12, 1 + c * 3, "ab", Colours{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c % 8)});
     },
     0},
    {"bottom-right cell", [](Screen& s) { s.at(25, 80) = Cell{'X', black_on_grey}; }, 0},
    {"last cells of rows 24 and 25",
     [](Screen& s) {
         // With autowrap on, a character too many after column 80 moves the terminal to the next
         // row, and on the bottom row scrolls it. The expected 0 scrolls would catch that.
         s.at(24, 80).ch = 'Y';
         s.at(25, 79).ch = 'Z';
         s.at(25, 80).ch = 'W';
     },
     0},
    {"whole row 25", [](Screen& s) { write_at(s, 25, 1, std::string(80, '#'), Colours{1, 7}); }, 0},
    {"clear and new text",
     [](Screen& s) {
         s.blank_text_area(grey_on_blue);
         write_at(s, 12, 28, "Are You Sure (Y/N) :");
     },
     0},
    {"glyphs of codes 0-31, 127 and 255",
     [](Screen& s) {
         for (int c = 0; c < 32; ++c) s.at(5, c + 1).ch = static_cast<std::uint8_t>(c);
         s.at(5, 40).ch = 127;
         s.at(5, 41).ch = 255;
         s.at(5, 42).ch = 0xdb;
     },
     0},
    {"cursor shown at an answer",
     [](Screen& s) {
         s.at(16, 39).ch = '1';
         s.cursor_visible = true;
         s.cursor_row = 16;
         s.cursor_column = 40;
     },
     0},
    // Short moves left, by backspaces: one column (an answer's last
    // character erased) and three (Home in a short answer).
    {"cursor one column left of the last cell drawn",
     [](Screen& s) {
         // Drawing "12" leaves the terminal's cursor at column 41, so reaching column 40 takes one
         // step back.
         write_at(s, 16, 39, "12");
         s.cursor_visible = true;
         s.cursor_row = 16;
         s.cursor_column = 40;
     },
     0},
    {"cursor three columns left of the last cell drawn",
     [](Screen& s) {
         // After "123" the cursor stands at column 42, three to the right of where it is wanted.
         write_at(s, 16, 39, "123");
         s.cursor_visible = true;
         s.cursor_row = 16;
         s.cursor_column = 39;
     },
     0},
    {"cursor behind column 80",
     [](Screen& s) {
         s.cursor_visible = true;
         s.cursor_row = 3;
         s.cursor_column = 81;
     },
     0},
    {"every cell",
     [](Screen& s) {
         // The letter depends on row plus column, so neighbours differ and no two of the 25 rows
         // are alike; cell 1,1 is a "c". A cell drawn one place off is noticed.
         for (int row = 1; row <= 25; ++row)
             for (int column = 1; column <= 80; ++column)
                 s.at(row, column) = Cell{static_cast<std::uint8_t>('a' + (row + column) % 26), Colours{14, 2}};
     },
     0},
};

TEST(Renderer, RoundTripOverATableOfChanges) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Terminal terminal;
        const Screen before = sample_screen();
        terminal.show(before);  // from unknown: a full paint
        ASSERT_TRUE(shows(terminal.vt, before));
        // Read after the first full paint, so that only the scrolls of the change itself are
        // counted.
        const int scrolls_before = terminal.vt.scrolls();

        Screen after = before;
        change.apply(after);
        terminal.show(after);
        EXPECT_TRUE(shows(terminal.vt, after));
        EXPECT_EQ(terminal.vt.scrolls() - scrolls_before, change.terminal_scrolls);
    }
}

TEST(Renderer, UnknownContentsArePaintedCellByCell) {
    for (const bool truecolor : {false, true}) {
        SCOPED_TRACE(truecolor ? "truecolor" : "16 colours");
        Terminal terminal;
        terminal.options.truecolor = truecolor;
        // Filled with garbage first, so a cell the renderer wrongly takes for blank and skips is
        // found.
        terminal.vt.fill_garbage();
        Screen wanted = sample_screen();
        wanted.at(25, 80) = Cell{'!', Colours{12, 3}};
        terminal.show(wanted);
        EXPECT_TRUE(shows(terminal.vt, wanted));
        // The scroll region must still cover rows 1 to 24 after the frame, which keeps the key
        // line on row 25 out of later scrolls.
        EXPECT_EQ(terminal.vt.scroll_top(), 1);
        EXPECT_EQ(terminal.vt.scroll_bottom(), 24);
        EXPECT_EQ(terminal.vt.scrolls(), 0) << "painting must never scroll the terminal";
        // Forgetting (a resize) paints everything again.
        terminal.vt.fill_garbage();
        // `shown` still equals `wanted` here, so a plain comparison would find nothing to draw;
        // forget() must make the renderer distrust it.
        terminal.state.forget();
        terminal.show(wanted);
        EXPECT_TRUE(shows(terminal.vt, wanted));
    }
}

TEST(Renderer, NeverWritesAControlCharacterForACell) {
    Screen wanted = sample_screen();
    for (int c = 0; c < 32; ++c) wanted.at(3, c + 1).ch = static_cast<std::uint8_t>(c);
    TerminalState state;
    const std::string out = frame(Screen{}, wanted, state);
    // Code 7 is a glyph in the model, but written as a raw byte it would ring the bell.
    EXPECT_EQ(out.find('\a'), std::string::npos);
    // The test terminal reports any other control byte it meets.
    Terminal terminal;
    terminal.show(wanted);
    EXPECT_TRUE(shows(terminal.vt, wanted));
}

TEST(Renderer, TerminalsOfOtherSizes) {
    const Screen wanted = sample_screen();
    {
        SCOPED_TRACE("24 rows: no key line row");
        Terminal terminal(24, 80);
        terminal.vt.fill_garbage();
        terminal.show(wanted);
        EXPECT_TRUE(shows(terminal.vt, wanted, 24));
        // The scroll has to work on a terminal that ends with the text area, where no key line row
        // follows.
        Screen scrolled = wanted;
        scrolled.scroll_text_area(grey_on_blue);
        terminal.show(scrolled);
        EXPECT_TRUE(shows(terminal.vt, scrolled, 24));
    }
    {
        SCOPED_TRACE("larger: drawn at the top left, the rest blank");
        Terminal terminal(30, 100);
        terminal.vt.fill_garbage();
        terminal.show(wanted);
        EXPECT_TRUE(shows(terminal.vt, wanted));
        // Beside the screen the check starts at column 81; below it, on rows 26 to 30, at column
        // 1.
        for (int row = 1; row <= 30; ++row)
            for (int column = row <= 25 ? 81 : 1; column <= 100; ++column)
                ASSERT_EQ(terminal.vt.at(row, column).ch, ' ') << row << "," << column;
        Screen scrolled = wanted;
        scrolled.scroll_text_area(grey_on_blue);
        // On this terminal column 80 is not the right edge and row 25 not the last row, so the
        // corner cell is tried again together with a scroll.
        scrolled.at(25, 80).ch = 'Q';
        terminal.show(scrolled);
        EXPECT_TRUE(shows(terminal.vt, scrolled));
    }
}

// A child's screen may have the bright backgrounds too, in both colour forms.
TEST(Renderer, BrightBackgroundsOfAChildsScreen) {
    for (const bool truecolor : {false, true}) {
        SCOPED_TRACE(truecolor ? "truecolor" : "16 colours");
        Terminal terminal;
        terminal.options.truecolor = truecolor;
        Screen model = sample_screen();
        terminal.show(model);
        // Backgrounds 14 and 12 lie above the eight that the table of changes uses.
        write_at(model, 10, 1, "bright", Colours{0, 14});
        write_at(model, 11, 1, "white on red", Colours{15, 12});
        terminal.show(model);
        EXPECT_TRUE(shows(terminal.vt, model));
    }
}

// Many frames of random edits: after each, the terminal shows the model.
TEST(Renderer, RandomEditsStayInStep) {
    // A fixed seed gives the same edits on each run with the same library, so a failing step can
    // be found again.
    std::mt19937 random(7);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Terminal terminal;
    Screen model = sample_screen();
    terminal.show(model);
    for (int step = 0; step < 400; ++step) {
        // Zero edits are possible, so frames without a change are mixed in.
        const int edits = pick(0, 6);
        for (int e = 0; e < edits; ++e) {
            switch (pick(0, 9)) {
            case 0: model.scroll_text_area(Colours{static_cast<std::uint8_t>(pick(0, 15)), 1}); break;
            case 1:
                // Clearing happens in one of sixty edits on average, as it wipes out what the
                // earlier steps built up.
                if (pick(0, 5) == 0) model.blank_text_area(grey_on_blue);
                break;
            case 2:
                model.cursor_visible = pick(0, 1) == 1;
                model.cursor_row = pick(1, 25);
                model.cursor_column = pick(1, 81);
                break;
            default: {
                const int row = pick(1, 25);
                const int column = pick(1, 80);
                // The longest run ends at column 80: starting at column 78 it has at most 3 cells.
                const int length = pick(1, 81 - column);
                const Colours colours{static_cast<std::uint8_t>(pick(0, 15)), static_cast<std::uint8_t>(pick(0, 7))};
                for (int i = 0; i < length; ++i)
                    model.at(row, column + i) = Cell{static_cast<std::uint8_t>(pick(0, 255)), colours};
            }
            }
        }
        terminal.show(model);
        // Stops at the first wrong frame, since each later one builds on what the terminal shows
        // now.
        ASSERT_TRUE(shows(terminal.vt, model)) << "step " << step;
    }
    // The test terminal was never told to turn autowrap off (the back end
    // does that): frames must not rely on it.
    EXPECT_TRUE(terminal.vt.autowrap());
}

// ---- bytes written ----------------------------------------------------------

// Keeps every screen the program shows while waiting.
class RecordingBackend : public ScriptedBackend {
public:
    void present(const Screen& screen, Moment moment) override {
        // Keeps a copy of the whole screen, and only when the program waits; other moments are
        // passed on without being recorded. The base class is called in either case so that the
        // script goes on.
        if (moment == Moment::wait) shown.push_back(screen);
        ScriptedBackend::present(screen, moment);
    }
    std::vector<Screen> shown;
};

// The main menu as the program draws it, and the same with "Option Not Available".
std::pair<Screen, Screen> main_menu_screens() {
    RecordingBackend backend;
    backend.type_at(10, "x<enter>7<enter>y");
    RunSettings settings;
    // The program runs for real here, so it is given the system's temporary folder to work in.
    settings.folder = std::filesystem::temp_directory_path();
    settings.report_to_stderr = false;
    run_program(backend, settings);
    // 0: start-up picture, 1: the menu, 2: "Option Not Available"
    return {backend.shown.at(1), backend.shown.at(2)};
}

struct ByteCounts {
    std::size_t first_draw, unchanged_redraw, one_changed_line;
};

// One terminal serves all three measurements, so their order matters: each frame is the difference
// from the one before.
ByteCounts main_menu_byte_counts() {
    const auto [menu, message] = main_menu_screens();
    Terminal terminal;
    terminal.show(menu);
    ByteCounts counts{};
    counts.first_draw = terminal.bytes;
    terminal.show(menu);
    counts.unchanged_redraw = terminal.bytes;
    Screen changed = menu;
    changed.cursor_visible = false;
    // Only row 20, with the message, is taken over. Other differences between the two pictures
    // would otherwise add to the count.
    for (int column = 1; column <= 80; ++column) changed.at(20, column) = message.at(20, column);
    terminal.show(changed);
    counts.one_changed_line = terminal.bytes;
    // EXPECT is needed here, as the ASSERT macros can be used only in functions that return void.
    EXPECT_TRUE(shows(terminal.vt, changed));
    return counts;
}

TEST(RendererBytes, MainMenu) {
    const ByteCounts counts = main_menu_byte_counts();
    std::printf("renderer bytes: main menu first draw %zu, unchanged redraw %zu, one changed line %zu\n",
                counts.first_draw, counts.unchanged_redraw, counts.one_changed_line);
    // The screen has 25 rows of 80 cells, 2000 in all, so this limit leaves no room for sending
    // colours with every cell.
    EXPECT_LE(counts.first_draw, 2500u);
    EXPECT_EQ(counts.unchanged_redraw, 0u);
    // Writing the whole row again would take 80 bytes for its cells alone, before any cursor move,
    // so only the changed part may be sent.
    EXPECT_LE(counts.one_changed_line, 80u);
}

TEST(RendererBytes, ScrollUsesTheTerminalsScroll) {
    Terminal terminal;
    Screen model = sample_screen();
    terminal.show(model);
    model.scroll_text_area(grey_on_blue);
    write_at(model, 24, 1, "x");
    terminal.show(model);
    // The region's line feed, then one row of 80 cells: not a repaint of 24 rows.
    EXPECT_LE(terminal.bytes, 100u);
}

}  // namespace
}  // namespace corvamel
