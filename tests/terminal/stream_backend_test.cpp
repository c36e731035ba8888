// Stream mode through real pipes: the transcript written at waits, and keys
// at the end of the input.
#include "terminal/stream_backend.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/fatal.hpp"
#include "system/system_clock.hpp"

namespace corvamel {
namespace {

// Runs a StreamBackend between two pipes, so each test plays both the typist and the reader of the
// output. Keys go in through type() and, where a test needs it, end_input(); they come back out of
// wait_key() or key_ready() as decoded keys. Screens passed to present() and finish() come back as
// text from transcript(). The pipes are made afresh for each test, and the backend is built on the
// read end of one and the write end of the other.
struct StreamBackendTest : ::testing::Test {
    int keys[2] = {-1, -1};     // the test writes keys into keys[1]
    int screens[2] = {-1, -1};  // and reads the transcript from screens[0]

    void SetUp() override {
        ASSERT_EQ(pipe(keys), 0);
        ASSERT_EQ(pipe(screens), 0);
        // The test keeps the write end open, so a blocking read in transcript() would hang once
        // the pipe was drained; this way it fails and ends the loop.
        fcntl(screens[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        for (int fd : {keys[0], keys[1], screens[0], screens[1]})
            if (fd >= 0) close(fd);
    }
    void type(std::string_view bytes) { ASSERT_EQ(write(keys[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void end_input() {
        close(keys[1]);
        // Marks the end as closed, so that TearDown does not close the same descriptor number
        // twice.
        keys[1] = -1;
    }
    std::string transcript() {
        std::string text;
        char buffer[8192];
        for (ssize_t n; (n = read(screens[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
        return text;
    }
};

// Text starts at column 1 and is not wrapped, so it must fit in one row.
Screen screen_with(std::string_view text, int row = 1) {
    Screen screen;
    int column = 1;
    for (char c : text) screen.at(row, column++).ch = static_cast<std::uint8_t>(c);
    return screen;
}

TEST_F(StreamBackendTest, WritesEachScreenThatDiffersAtWaitsAndAtTheEnd) {
    StreamBackend backend(keys[0], screens[1]);
    Screen first = screen_with("Hello");
    first.at(1, 80).ch = 0;  // code 0 is a blank, and trailing blanks go
    first.at(2, 1).ch = 1;   // the smiley
    backend.present(first, Backend::Moment::wait);
    backend.present(first, Backend::Moment::wait);       // the same again: nothing
    // These two screens differ from the first, so only their moment can keep them out of the
    // transcript.
    backend.present(screen_with("busy"), Backend::Moment::working);  // not a wait: nothing
    backend.present(screen_with("typed"), Backend::Moment::echo);    // not a wait: nothing
    const Screen last = screen_with("Bye", 25);
    backend.finish(last);
    backend.finish(last);  // harmless
    // Each screen is 25 lines and then a form feed line: two rows of text and 23 empty ones, then
    // 24 empty ones and "Bye" on row 25.
    const std::string expected = "Hello\n\xe2\x98\xba\n" + std::string(23, '\n') + "\f\n" + std::string(24, '\n') +
                                 "Bye\n\f\n";
    EXPECT_EQ(transcript(), expected);
    EXPECT_FALSE(backend.is_screen());
}

TEST_F(StreamBackendTest, KeysThenTheEndOfTheInput) {
    StreamBackend backend(keys[0], screens[1]);
    type("a\x1bOS\r\n\x1b");
    end_input();
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::character('a'));
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::function_key(4));
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::character(key_enter)) << "CR LF is one Enter";
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::character(key_escape)) << "ESC at the end is Esc";
    // At the end a wait with a deadline lasts until the deadline...
    const double start = monotonic_now();
    // Deadlines are absolute times on the monotonic clock, in seconds, not durations.
    EXPECT_EQ(backend.wait_key(start + 0.1), std::nullopt);
    EXPECT_GE(monotonic_now() - start, 0.1);
    // ... and one without stops the program.
    try {
        backend.wait_key(std::nullopt);
        ADD_FAILURE() << "no stop at the end of the input";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Input past end of file");
    }
}

TEST_F(StreamBackendTest, AWaitEndsAtOnceWhileInputIsWaiting) {
    StreamBackend backend(keys[0], screens[1]);
    type("x");
    const double start = monotonic_now();
    EXPECT_EQ(backend.wait_key(start + 5), Key::character('x'));
    // Far below the five seconds allowed, so the key ended the wait and not the deadline.
    EXPECT_LT(monotonic_now() - start, 1.0);
    // Nothing typed: the wait lasts until its deadline.
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.05), std::nullopt);
}

TEST_F(StreamBackendTest, AKeyReadyIsOneThatHasComeAlready) {
    StreamBackend backend(keys[0], screens[1]);
    const double start = monotonic_now();
    EXPECT_EQ(backend.key_ready(), std::nullopt) << "nothing typed";
    // One write carries a whole key and the start of another; the rest must be kept between calls
    // until "1;5D" completes it.
    type("x\x1b[");
    EXPECT_EQ(backend.key_ready(), Key::character('x'));
    EXPECT_EQ(backend.key_ready(), std::nullopt) << "half a sequence is not a key yet";
    type("1;5D");
    EXPECT_EQ(backend.key_ready(), Key::named(Special::ctrl_left));
    type("\x1b");
    // With the input still open, a lone ESC could be the start of a sequence.
    end_input();
    EXPECT_EQ(backend.key_ready(), Key::character(key_escape)) << "ESC at the end is Esc";
    EXPECT_EQ(backend.key_ready(), std::nullopt);
    EXPECT_LT(monotonic_now() - start, 1.0) << "none of these waits";
}

TEST_F(StreamBackendTest, ASequenceSplitAcrossWritesWaitsForItsRest) {
    StreamBackend backend(keys[0], screens[1]);
    type("\x1b[");
    EXPECT_EQ(backend.wait_key(monotonic_now() + 0.05), std::nullopt) << "no timing on a pipe";
    type("1;5D");
    EXPECT_EQ(backend.wait_key(std::nullopt), Key::named(Special::ctrl_left));
}

}  // namespace
}  // namespace corvamel
