// The terminal back end on a pseudo-terminal: what it sends, the keys it
// reads, the lone Esc timeout, handing the terminal to a child and taking it
// back with the cursor query, a stop signal, and a terminal that goes away.
#include "terminal/terminal_backend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "core/fatal.hpp"
#include "system/system_clock.hpp"
#include "support/vt_interpreter.hpp"

namespace corvamel {
namespace {

struct TerminalBackendTest : ::testing::Test {
    int master = -1;
    int slave = -1;
    test::VtInterpreter vt;

    void SetUp() override {
        unsetenv("COLORTERM");
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        set_size(25, 80);
    }
    void TearDown() override {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    void set_size(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master, TIOCSWINSZ, &size);
    }
    // Everything the program wrote so far (it writes each frame at once).
    std::string output() {
        std::string bytes;
        char buffer[8192];
        pollfd fd{master, POLLIN, 0};
        while (poll(&fd, 1, 20) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    void type(std::string_view bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    termios settings() const {
        termios now{};
        tcgetattr(slave, &now);
        return now;
    }
};

Screen menu_like() {
    Screen screen;
    screen.blank_text_area(Colours{7, 1});
    const std::string text = "Option (1-7) :? ";
    for (std::size_t i = 0; i < text.size(); ++i) screen.at(16, 23 + int(i)) = Cell{std::uint8_t(text[i]), Colours{7, 1}};
    screen.cursor_visible = true;
    screen.cursor_row = 16;
    screen.cursor_column = 39;
    return screen;
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST_F(TerminalBackendTest, RawModeFramesAndRestore) {
    const termios before = settings();
    {
        TerminalBackend backend(slave, slave);
        const termios raw = settings();
        EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
        EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
        EXPECT_FALSE(raw.c_oflag & OPOST);
        EXPECT_EQ(output(), "\x1b[?1049h\x1b[?25l\x1b[?7l");

        const Screen menu = menu_like();
        backend.present(menu, Backend::Moment::wait);
        vt.write(output());
        EXPECT_EQ(vt.screen(), menu);
        EXPECT_TRUE(vt.unknown().empty());
        EXPECT_EQ(vt.cursor_row(), 16);
        EXPECT_EQ(vt.cursor_column(), 39);
        backend.present(menu, Backend::Moment::wait);
        EXPECT_EQ(output(), "") << "an unchanged screen writes nothing";

        backend.finish(menu);
        EXPECT_EQ(output(), "\x1b[0m\x1b[r\x1b[?7h\x1b[?25h\x1b[?1049l");
        EXPECT_TRUE(same_settings(settings(), before));
    }
    EXPECT_EQ(output(), "") << "finish gave the terminal back once";
}

TEST_F(TerminalBackendTest, KeysAndTheLoneEscape) {
    TerminalBackend backend(slave, slave);
    type("a\x1b[1;5D\xc3\xa9");
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::character('a'));
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::named(Special::ctrl_left));
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::character(0x82));

    type("\x1b");
    const double start = monotonic_now();
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::character(key_escape));
    const double took = monotonic_now() - start;
    EXPECT_GE(took, 0.045);
    EXPECT_LT(took, 0.5);

    // A deadline with nothing typed.
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.03), std::nullopt);
    // A deadline already past still finds a key typed ahead (key_waiting).
    type("t");
    usleep(20000);
    EXPECT_EQ(backend.wait_key(monotonic_now()), Key::character('t'));

    type("zz");
    backend.wait_key(monotonic_now() + 0.05);  // reads both
    backend.flush_input();
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.03), std::nullopt) << "flushed keys are gone";
    backend.finish(Screen{});
}

TEST_F(TerminalBackendTest, ChildGetsTheTerminalAndTheCursorQueryKeepsTypedKeys) {
    const termios before = settings();
    TerminalBackend backend(slave, slave);
    Screen model = menu_like();
    backend.present(model, Backend::Moment::wait);
    vt.write(output());

    ASSERT_TRUE(backend.hand_over_terminal());
    EXPECT_TRUE(same_settings(settings(), before)) << "the child runs in the terminal's own settings";
    const std::string handed = output();
    EXPECT_NE(handed.find("\x1b[r"), std::string::npos);
    EXPECT_NE(handed.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(handed.find("\x1b[?7h"), std::string::npos);
    vt.write(handed);
    EXPECT_EQ(vt.cursor_row(), 16) << "the child starts where the program's cursor is";
    EXPECT_EQ(vt.cursor_column(), 39);
    vt.write("child\r\n");  // what the child printed

    // The terminal: once asked, a key typed before its answer, and the
    // answer (tmux may give column 81 after a write in column 80).
    std::string taken;
    std::thread terminal([&] {
        const double give_up = monotonic_now() + 2;
        while (taken.find("\x1b[6n") == std::string::npos && monotonic_now() < give_up) taken += output();
        type("k\x1b[17;81R");
    });
    const std::optional<std::pair<int, int>> cursor = backend.take_back_terminal();
    terminal.join();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(*cursor, (std::pair{17, 80}));
    EXPECT_FALSE(settings().c_lflag & ICANON) << "raw again";
    vt.write(taken);
    EXPECT_EQ(vt.status_reports(), 1);
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.1), Key::character('k'));

    // The child's output stays: only what the model changed is drawn.
    model.at(18, 1).ch = '!';
    model.cursor_visible = false;
    backend.present(model, Backend::Moment::wait);
    vt.write(output());
    EXPECT_EQ(vt.row_codes(16).substr(38, 5), "child");
    EXPECT_EQ(vt.at(18, 1).ch, '!');
    EXPECT_TRUE(vt.unknown().empty());

    // A terminal that does not answer: given up after a quarter second.
    ASSERT_TRUE(backend.hand_over_terminal());
    const double start = monotonic_now();
    EXPECT_FALSE(backend.take_back_terminal());
    EXPECT_GE(monotonic_now() - start, 0.2);
    EXPECT_LT(monotonic_now() - start, 1.0);
    backend.finish(model);
    EXPECT_TRUE(same_settings(settings(), before));
}

TEST_F(TerminalBackendTest, ResizeRepaintsAndTwentyFourRowsLeaveOutTheKeyLine) {
    TerminalBackend backend(slave, slave);
    Screen model = menu_like();
    model.at(25, 1).ch = 'K';
    backend.present(model, Backend::Moment::wait);
    output();

    set_size(24, 80);
    raise(SIGWINCH);
    backend.present(model, Backend::Moment::wait);
    test::VtInterpreter small(24, 80);
    small.fill_garbage();
    small.write(output());
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(small.row_codes(row), model.row_codes(row)) << row;
    EXPECT_TRUE(small.unknown().empty());
    backend.finish(model);
}

TEST_F(TerminalBackendTest, StopSignalEndsTheNextWait) {
    TerminalBackend backend(slave, slave);
    raise(SIGTERM);
    try {
        backend.wait_key(std::nullopt);
        ADD_FAILURE() << "SIGTERM did not end the wait";
    } catch (const TerminalLost& lost) {
        EXPECT_EQ(lost.exit_code, 128 + SIGTERM);
    }
    backend.finish(Screen{});
}

TEST_F(TerminalBackendTest, TerminalThatGoesAwayEndsTheRun) {
    TerminalBackend backend(slave, slave);
    close(master);
    master = -1;
    const double start = monotonic_now();
    try {
        backend.wait_key(std::nullopt);
        ADD_FAILURE() << "a closed terminal gave a key";
    } catch (const TerminalLost& lost) {
        EXPECT_EQ(lost.exit_code, 128 + SIGHUP);
    }
    EXPECT_LT(monotonic_now() - start, 1.0);
    backend.finish(Screen{});  // nothing left to write to: must not throw
}

}  // namespace
}  // namespace corvamel
