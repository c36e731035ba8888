// A child run for its output: what it writes reaches the caller, and how it
// ended comes back decoded, also when it could not be started at all.
#include "system/child_process.hpp"

#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace corvamel {
namespace {

TEST(ChildProcess, ARunHandsOnTheOutputAndSaysHowTheChildEnded) {
    const struct {
        std::vector<std::string> argv;
        std::string output;
        ChildExit exit;
    } cases[] = {
        {{"/bin/sh", "-c", "echo out; echo err >&2; read line || echo no-input"}, "out\nerr\nno-input\n",
         ChildExit::exited(0)},
        {{"/bin/sh", "-c", "printf partial; exit 3"}, "partial", ChildExit::exited(3)},
        {{"/bin/sh", "-c", "kill -TERM $$"}, "", ChildExit::killed(SIGTERM)},
        // Looked up on the PATH, as a command word is.
        {{"true"}, "", ChildExit::exited(0)},
        {{"/nonexistent/interpreter"}, "", ChildExit::not_started(ENOENT)},
        // A background job that keeps the pipe open is not waited for.
        {{"/bin/sh", "-c", "sleep 2 & echo left"}, "left\n", ChildExit::exited(0)},
    };
    for (const auto& c : cases) {
        std::string output;
        const ChildExit exit = run_child_collecting_output(c.argv, [&](std::string_view bytes) { output += bytes; });
        EXPECT_EQ(output, c.output) << c.argv.back();
        EXPECT_EQ(exit, c.exit) << c.argv.back() << ": end " << static_cast<int>(exit.end) << ", " << exit.number;
    }
}

TEST(ChildProcess, AChildThatCannotBeWaitedForIsLost) {
    const ChildExit exit = wait_for_child(-12345);
    EXPECT_EQ(exit.end, ChildExit::End::lost);
    EXPECT_FALSE(exit.succeeded());
    EXPECT_EQ(exit.start_error(), 0);
}

}  // namespace
}  // namespace corvamel
