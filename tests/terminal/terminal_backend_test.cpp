// The terminal back end on a pseudo-terminal: what it sends, the keys it
// reads, the lone Esc timeout, a burst of keys; a child run on a terminal it
// emulates (its screen drawn through the renderer and given back, its modes
// kept there, one or two stop signals meanwhile, a child that stops
// itself); a stop signal, and a terminal that goes away.
#include "terminal/terminal_backend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/fatal.hpp"
#include "system/process_table.hpp"
#include "system/system_clock.hpp"
#include "support/vt_interpreter.hpp"

namespace corvamel {
namespace {

// Each test plays the terminal from the master end, while the back end gets the slave as both its
// input and its output. The value -1 means not open, so TearDown also works after a skipped SetUp
// or once a test has closed the master itself. The bytes read from the master can be replayed into
// vt, which turns them back into a screen to compare.
struct TerminalBackendTest : ::testing::Test {
    int master = -1;
    int slave = -1;
    test::VtInterpreter vt;

    void SetUp() override {
        // Removed for the whole process and not put back, so a value inherited from the shell
        // cannot reach the back end.
        unsetenv("COLORTERM");
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal, so the kernel sends the process no SIGHUP or SIGWINCH on its account.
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
        // Reading ends after 20 ms of silence, so an empty result means nothing came in that time.
        // Output with a longer pause in it comes back in pieces, which is why callers that wait
        // for a certain text call this in a loop and append.
        while (poll(&fd, 1, 20) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            // A hung-up terminal keeps poll returning at once, so without this break a failing
            // read would loop for ever.
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    // The bytes pass through the slave's line settings, so they arrive unchanged and at once only
    // while a back end holds it in raw mode.
    void type(std::string_view bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    termios settings() const {
        termios now{};
        tcgetattr(slave, &now);
        return now;
    }
};

// A child run on the terminal in the program's colours; the back end draws
// what it writes itself and hands none of it on.
Backend::ChildRun run_child(TerminalBackend& backend, const std::vector<std::string>& argv, const Screen& model) {
    return backend.run_child(argv, model, Colours{7, 1},
                             [](std::string_view) { ADD_FAILURE() << "the child's output was handed on"; });
}

Screen menu_like() {
    Screen screen;
    screen.blank_text_area(Colours{7, 1});
    const std::string text = "Option (1-7) :? ";
    // The 16 characters fill columns 23 to 38, which leaves the cursor at column 39, just after
    // the prompt.
    for (std::size_t i = 0; i < text.size(); ++i) screen.at(16, 23 + int(i)) = Cell{std::uint8_t(text[i]), Colours{7, 1}};
    screen.cursor_visible = true;
    screen.cursor_row = 16;
    screen.cursor_column = 39;
    return screen;
}

// Compares field by field, and of the control characters only VMIN and VTIME, the two that govern
// raw reads.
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
        // Enters the alternate screen, hides the cursor and turns automatic wrapping off. Reading
        // it here also empties the pipe, so the next output() holds the frame alone.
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
        // Attributes and scrolling region are reset first, then the three modes set at the start
        // are undone in reverse order, with the alternate screen left last.
        EXPECT_EQ(output(), "\x1b[0m\x1b[r\x1b[?7h\x1b[?25h\x1b[?1049l");
        EXPECT_TRUE(same_settings(settings(), before));
    }
    EXPECT_EQ(output(), "") << "finish gave the terminal back once";
}

TEST_F(TerminalBackendTest, KeysAndTheLoneEscape) {
    TerminalBackend backend(slave, slave);
    // Three keys in one write: one byte, a six-byte sequence and a two-byte UTF-8 letter. The
    // parser must find the borders itself, and é becomes its code page 437 code, 0x82.
    type("a\x1b[1;5D\xc3\xa9");
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::character('a'));
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::named(Special::ctrl_left));
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::character(0x82));

    // ESC alone could be the start of a sequence, so it counts as the Esc key only after a short
    // silence. The lower bound below shows that the back end did wait for more bytes.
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
    // Gives the byte time to cross the pseudo-terminal, since the next wait has no time left in
    // which to receive it.
    usleep(20000);
    EXPECT_EQ(backend.wait_key(monotonic_now()), Key::character('t'));

    type("zz");
    backend.wait_key(monotonic_now() + 0.05);  // reads both
    backend.flush_input();
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.03), std::nullopt) << "flushed keys are gone";
    backend.finish(Screen{});
}

// The terminal's side while a child runs: waits until the program has
// written `text` (collected into `seen`), then types `keys`.
void wait_then_type(TerminalBackendTest& terminal, std::string& seen, std::string_view text, std::string_view keys) {
    const double give_up = monotonic_now() + 5;
    while (seen.find(text) == std::string::npos && monotonic_now() < give_up) seen += terminal.output();
    // Typed even when the five seconds ran out, so that a child waiting for input can go on and
    // the test fails on its expectations instead of hanging.
    terminal.type(keys);
}

// Row `row` of a screen model as text, trailing blanks removed.
std::string row_text(const Screen& screen, int row) {
    std::string text = screen.row_codes(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST_F(TerminalBackendTest, ChildRunsOnAnEmulatedTerminalDrawnThroughTheRenderer) {
    const termios before = settings();
    set_size(60, 200);  // a big window: the child still gets the program's 80 x 25
    TerminalBackend backend(slave, slave);
    Screen model = menu_like();
    backend.present(model, Backend::Moment::wait);
    vt.fill_garbage();
    vt.write(output());

    // The child: in a session of its own, on a terminal of 80 x 25 in the
    // settings the real one had (a line is typed and edited there).
    const std::vector<std::string> argv = {
        "/bin/sh", "-c",
        "set -- $(cat /proc/$$/stat); "
        "[ \"$6\" = $$ ] && echo own-session; [ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo terminal; "
        "echo \"$TERM $(stty size)\"; echo child; read -r line; echo \"got:$line\"; printf 'left here'"};
    std::string seen;
    bool raw_while_child = false;
    std::thread terminal([&] {
        wait_then_type(*this, seen, "child", "typex\x7f\rk");  // the child reads one line; k is typed ahead
        raw_while_child = !(settings().c_lflag & ICANON);
    });
    const Backend::ChildRun run = run_child(backend, argv, model);
    terminal.join();
    seen += output();

    EXPECT_TRUE(run.exit.succeeded());
    ASSERT_TRUE(run.screen);
    EXPECT_TRUE(raw_while_child) << "the real terminal stays in the program's hands";
    // The child wrote from where the model had its cursor, in the program's
    // colours, on a screen that started as the program's.
    const Screen& child = *run.screen;
    EXPECT_EQ(row_text(child, 16), "                      Option (1-7) :? own-session");
    EXPECT_EQ(row_text(child, 17), "terminal");
    EXPECT_EQ(row_text(child, 18), "xterm-256color 25 80");
    EXPECT_EQ(row_text(child, 20), "type") << "echoed by the child's terminal, then edited";
    EXPECT_EQ(row_text(child, 21), "kgot:type");
    EXPECT_EQ(row_text(child, 22), "left here");
    EXPECT_EQ(child.at(22, 1).colours, (Colours{7, 1}));
    EXPECT_EQ(child.cursor_row, 22);
    EXPECT_EQ(child.cursor_column, 10);
    // The real terminal got the renderer's frames and nothing else: it
    // shows the child's screen exactly, and the 200 x 60 window is drawn in
    // its first 80 x 25.
    vt.write(seen);
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    for (int row = 1; row <= screen_rows; ++row) EXPECT_EQ(vt.row_codes(row), child.row_codes(row)) << row;
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.1), Key::character('k')) << "the key the child did not read";
    EXPECT_FALSE(settings().c_lflag & ICANON);

    // A program that cannot be started.
    const Backend::ChildRun missing = run_child(backend, {"/nonexistent/interpreter"}, model);
    EXPECT_EQ(missing.exit, ChildExit::not_started(ENOENT));
    backend.finish(model);
    EXPECT_TRUE(same_settings(settings(), before));
}

// What a child sets on its terminal stays there: the real terminal never
// sees it, the program's next frames are unchanged by it, and keys reach
// the child as its own modes ask for.
TEST_F(TerminalBackendTest, TheChildsModesStayOnItsOwnTerminal) {
    TerminalBackend backend(slave, slave);
    Screen model = menu_like();
    backend.present(model, Backend::Moment::wait);
    vt.fill_garbage();
    vt.write(output());
    const std::vector<std::string> argv = {
        "/bin/sh", "-c",
        // line drawing, insert mode, a scroll region with origin mode, mouse
        // tracking, application cursor keys, then a key read back.
        "printf '\\033[1;1H\\033(0lqk\\033(B\\033[4h\\033[?1000h\\033[?1h'; echo ready; IFS= read -r key; "
        "printf '\\033[5;10r\\033[?6h\\033[1;1Hinside%s' \"$(printf %s \"$key\" | od -An -tx1 | tr -d ' ')\""};
    std::string seen;
    std::thread terminal([&] { wait_then_type(*this, seen, "ready", "\x1b[A\r"); });
    const Backend::ChildRun run = run_child(backend, argv, model);
    terminal.join();
    seen += output();
    ASSERT_EQ(run.exit.start_error(), 0);
    ASSERT_TRUE(run.screen);
    // Line drawing as the code page's box characters.
    EXPECT_EQ(run.screen->row_codes(1).substr(0, 3), "\xDA\xC4\xBF");
    // The Up key in the application form the child asked for; the text at
    // the top of the child's scroll region (row 5, origin mode).
    EXPECT_EQ(row_text(*run.screen, 5), "inside1b4f41");
    vt.write(seen);
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    for (const char* mode : {"\x1b(0", "\x1b[4h", "\x1b[?1000h", "\x1b[?1h", "\x1b[?6h", "\x1b[5;10r"})
        EXPECT_EQ(seen.find(mode), std::string::npos) << "sent to the real terminal: " << mode + 1;

    // The program's next screen is drawn as always: the menu again from scratch.
    vt.write("");
    backend.present(model, Backend::Moment::wait);
    vt.write(output());
    EXPECT_EQ(vt.screen(), model);
    backend.finish(model);
}

TEST_F(TerminalBackendTest, StopSignalDuringAChildIsPassedOnAndWhatIsLeftKilledAfterTheGrace) {
    struct Case {
        const char* name;
        const char* command;
        int signals;  // how many stop signals, 50 ms apart
        double at_least;
        double at_most;
    };
    const Case cases[] = {
        {"a child that ends of the signal: at once", "echo ready; sleep 30", 1, 0, 1.5},
        {"a child that ignores it: killed after the grace", "trap '' TERM; echo ready; sleep 30 & wait", 1,
         TerminalBackend::child_stop_grace - 0.1, TerminalBackend::child_stop_grace + 1.5},
        {"a second signal keeps the grace", "trap '' TERM; echo ready; sleep 30 & wait", 2,
         TerminalBackend::child_stop_grace - 0.1, TerminalBackend::child_stop_grace + 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalBackend backend(slave, slave);
        Screen model = menu_like();
        backend.present(model, Backend::Moment::wait);
        output();
        std::string seen;
        double signalled = 0;
        std::thread terminal([&] {
            const double give_up = monotonic_now() + 5;
            while (seen.find("ready") == std::string::npos && monotonic_now() < give_up) seen += output();
            signalled = monotonic_now();
            for (int i = 0; i < c.signals; ++i) {
                if (i > 0) usleep(50000);
                kill(getpid(), SIGTERM);
            }
            // The frames go on while the child is ended.
            while (monotonic_now() < give_up + 5 && output().size() > 0) {
            }
        });
        try {
            run_child(backend, {"/bin/sh", "-c", std::string("echo $$ > child.pid; ") + c.command}, model);
            ADD_FAILURE() << "the stop signal did not end the run";
        } catch (const TerminalLost& lost) {
            EXPECT_EQ(lost.exit_code, 128 + SIGTERM);
        }
        const double took = monotonic_now() - signalled;
        terminal.join();
        EXPECT_GE(took, c.at_least);
        EXPECT_LE(took, c.at_most);
        // Nothing of the child is left: its process group is empty.
        FILE* file = std::fopen("child.pid", "r");
        ASSERT_TRUE(file);
        int child = 0;
        ASSERT_EQ(std::fscanf(file, "%d", &child), 1);
        std::fclose(file);
        std::remove("child.pid");
        for (int i = 0; i < 100 && group_is_running(child); ++i) usleep(10000);
        EXPECT_FALSE(group_is_running(child)) << "something of the child is still running";
        backend.finish(model);
    }
}

// A command that stops itself has no job-control shell to continue it: it
// goes on, whether it is the child or a process the child started.
TEST_F(TerminalBackendTest, ACommandThatStopsItselfIsContinued) {
    for (const char* command : {"kill -STOP $$; echo went-on", "sh -c 'kill -STOP $$; echo went-on'; true"}) {
        SCOPED_TRACE(command);
        TerminalBackend backend(slave, slave);
        Screen model = menu_like();
        const double start = monotonic_now();
        const Backend::ChildRun run = run_child(backend, {"/bin/sh", "-c", command}, model);
        EXPECT_EQ(run.exit.end, ChildExit::End::exited);
        ASSERT_TRUE(run.screen);
        EXPECT_LT(monotonic_now() - start, 2.0);
        EXPECT_EQ(row_text(*run.screen, 16), "                      Option (1-7) :? went-on");
        output();
        backend.finish(model);
    }
}

// A burst of keys (a paste) is handled before anything is drawn: one frame,
// and one bell for all the refused keys.
TEST_F(TerminalBackendTest, ABurstOfKeysIsDrawnAndRungOnce) {
    TerminalBackend backend(slave, slave);
    Screen model = menu_like();
    backend.present(model, Backend::Moment::wait);
    output();
    type(std::string(3000, 'x'));
    usleep(50000);
    int bells = 0;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(backend.wait_key(std::nullopt), Key::character('x'));
        backend.bell();
        bells = 0;
        model.at(16, 40).ch = static_cast<std::uint8_t>('a' + i % 26);
        backend.present(model, Backend::Moment::echo);
    }
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.05), std::nullopt);
    const std::string written = output();
    for (const char c : written) bells += c == '\a';
    EXPECT_EQ(bells, 1);
    EXPECT_LT(written.size(), 100u) << "drawn once";
    backend.finish(model);
}

TEST_F(TerminalBackendTest, ResizeRepaintsAndTwentyFourRowsLeaveOutTheKeyLine) {
    TerminalBackend backend(slave, slave);
    Screen model = menu_like();
    model.at(25, 1).ch = 'K';
    backend.present(model, Backend::Moment::wait);
    output();

    set_size(24, 80);
    // Raised by hand because this is not the controlling terminal, so changing its size signals
    // nobody here. The new size is set first so that it is in place when the signal is handled.
    raise(SIGWINCH);
    backend.present(model, Backend::Moment::wait);
    test::VtInterpreter small(24, 80);
    // With garbage in each cell, the rows match only if the whole screen is repainted, not just
    // the differences from the last frame.
    small.fill_garbage();
    small.write(output());
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(small.row_codes(row), model.row_codes(row)) << row;
    EXPECT_TRUE(small.unknown().empty());
    backend.finish(model);
}

TEST_F(TerminalBackendTest, StopSignalEndsTheNextWait) {
    TerminalBackend backend(slave, slave);
    // The signal is handled before the wait begins, so the wait must notice a stop that has
    // already arrived, not just one that interrupts it.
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
    // Keeps TearDown from closing the same descriptor number again.
    master = -1;
    const double start = monotonic_now();
    try {
        backend.wait_key(std::nullopt);
        ADD_FAILURE() << "a closed terminal gave a key";
    } catch (const TerminalLost& lost) {
        // The hang-up is noticed on the descriptor, with no signal delivered, yet the code is the
        // one for SIGHUP: 128 + 1 = 129.
        EXPECT_EQ(lost.exit_code, 128 + SIGHUP);
    }
    EXPECT_LT(monotonic_now() - start, 1.0);
    backend.finish(Screen{});  // nothing left to write to: must not throw
}

}  // namespace
}  // namespace corvamel
