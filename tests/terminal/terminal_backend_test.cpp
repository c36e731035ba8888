// The terminal back end on a pseudo-terminal: what it sends, the keys it
// reads, the lone Esc timeout, a child run on a terminal of its own and
// relayed (with the cursor query afterwards, and a stop signal meanwhile),
// a stop signal, and a terminal that goes away.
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

TEST_F(TerminalBackendTest, ChildRunsOnATerminalOfItsOwnRelayedToTheRealOne) {
    const termios before = settings();
    TerminalBackend backend(slave, slave);
    Screen model = menu_like();
    backend.present(model, Backend::Moment::wait);
    vt.write(output());

    // The child: in a session of its own, on a terminal in the settings the
    // real one had (a line is typed and edited there), and what it writes
    // reaches both the terminal and the caller.
    const std::vector<std::string> argv = {
        "/bin/sh", "-c",
        "set -- $(cat /proc/$$/stat); "
        "[ \"$6\" = $$ ] && echo own-session; [ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo terminal; "
        "echo child; read -r line; echo \"got:$line\""};
    std::string seen;
    bool raw_while_child = false;
    // The run blocks until the child ends, and the child blocks until a line is typed, so the
    // typing needs a thread of its own. That thread alone touches seen and raw_while_child until
    // the join, so neither needs a lock.
    std::thread terminal([&] {
        wait_then_type(*this, seen, "child", "typex\x7f\rk");  // the child reads one line; k is typed ahead
        raw_while_child = !(settings().c_lflag & ICANON);
        wait_then_type(*this, seen, "\x1b[6n", "\x1b[17;81R");
    });
    std::string relayed;
    const std::optional<Backend::ChildRun> run =
        backend.run_child_on_terminal(argv, [&](std::string_view bytes) { relayed += bytes; }, model);
    terminal.join();
    seen += output();

    ASSERT_TRUE(run);
    EXPECT_EQ(run->start_error, 0);
    ASSERT_TRUE(run->wait_status);
    EXPECT_TRUE(WIFEXITED(*run->wait_status) && WEXITSTATUS(*run->wait_status) == 0);
    // Echoed by the child's terminal as typed (the k too), edited by its line rules.
    EXPECT_EQ(relayed, "own-session\r\nterminal\r\nchild\r\ntypex\b \b\r\nkgot:type\r\n");
    EXPECT_NE(seen.find(relayed), std::string::npos) << "the terminal shows what the child wrote";
    EXPECT_TRUE(raw_while_child) << "the real terminal stays in the program's hands";
    // What was sent before the child's first word: the child must start with the full scrolling
    // region, a visible cursor and wrapping on.
    const std::string handed = seen.substr(0, seen.find("own-session"));
    EXPECT_NE(handed.find("\x1b[r"), std::string::npos);
    EXPECT_NE(handed.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(handed.find("\x1b[?7h"), std::string::npos);
    vt.write(seen);
    EXPECT_EQ(vt.status_reports(), 1);
    ASSERT_TRUE(run->cursor);
    EXPECT_EQ(*run->cursor, (std::pair{17, 80}));  // tmux may say column 81 after a write in column 80
    // The k came after the carriage return, so the child's single read left it over. The deadline
    // keeps a lost key from hanging the test.
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.1), Key::character('k')) << "the key the child did not read";
    EXPECT_FALSE(settings().c_lflag & ICANON);

    // The child's output stays: only what the model changed is drawn.
    vt.write("");
    // This cell holds the c of "child", since the child's output began at row 16 and its third
    // line fell on row 18. One changed cell must overwrite that letter and leave the rest.
    model.at(18, 1).ch = '!';
    model.cursor_visible = false;
    backend.present(model, Backend::Moment::wait);
    vt.write(output());
    // Index 38 is column 39, where the menu's cursor stood when the child took over.
    EXPECT_EQ(vt.row_codes(16).substr(38, 11), "own-session");
    EXPECT_EQ(vt.at(18, 1).ch, '!');

    // A terminal that does not answer the cursor query: given up after a
    // quarter second.
    const double start = monotonic_now();
    const std::optional<Backend::ChildRun> quiet = backend.run_child_on_terminal({"true"}, [](std::string_view) {}, model);
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(quiet->cursor);
    EXPECT_GE(monotonic_now() - start, 0.2);
    EXPECT_LT(monotonic_now() - start, 1.5);

    // A program that cannot be started.
    const std::optional<Backend::ChildRun> missing =
        backend.run_child_on_terminal({"/nonexistent/interpreter"}, [](std::string_view) {}, model);
    // A failed start still yields a result, with the errno value in start_error.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->start_error, ENOENT);
    backend.finish(model);
    EXPECT_TRUE(same_settings(settings(), before));
}

// The ignored SIGTERM is inherited by the sleep as well, so in the second case only a kill ends
// the group. Both sleeps last 30 seconds, so a child that simply ran to its end would miss the
// upper limit.
TEST_F(TerminalBackendTest, StopSignalDuringAChildIsPassedOnAndWhatIsLeftKilledAfterTheGrace) {
    struct Case {
        const char* name;
        const char* command;
        double at_least;
        double at_most;
    };
    const Case cases[] = {
        {"a child that ends of the signal: at once", "echo ready; sleep 30", 0, 1.5},
        {"a child that ignores it: killed after the grace", "trap '' TERM; echo ready; sleep 30 & wait",
         TerminalBackend::child_stop_grace - 0.1, TerminalBackend::child_stop_grace + 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalBackend backend(slave, slave);
        Screen model = menu_like();
        backend.present(model, Backend::Moment::wait);
        output();
        std::string seen;
        std::thread terminal([&] {
            const double give_up = monotonic_now() + 5;
            while (seen.find("ready") == std::string::npos && monotonic_now() < give_up) seen += output();
            kill(getpid(), SIGTERM);
        });
        std::string relayed;
        // Taken when "ready" is relayed, slightly before the other thread sends the signal; the
        // limits in the table leave room for that.
        double signalled = 0;
        try {
            // The shell writes its own process id first, and that number serves below as the id of
            // its process group.
            backend.run_child_on_terminal({"/bin/sh", "-c", std::string("echo $$ > child.pid; ") + c.command},
                                          [&](std::string_view bytes) {
                                              relayed += bytes;
                                              if (relayed.find("ready") != std::string::npos && signalled == 0)
                                                  signalled = monotonic_now();
                                          },
                                          model);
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
        // Killed processes can stay in the process table until they are reaped, so they get up to
        // 100 times 10 ms, one second, to disappear.
        for (int i = 0; i < 100 && group_is_running(child); ++i) usleep(10000);
        EXPECT_FALSE(group_is_running(child)) << "something of the child is still running";
        backend.finish(model);
    }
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
