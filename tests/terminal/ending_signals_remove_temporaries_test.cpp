// The terminal's own handlers that end the program at once (SIGINT sent by
// kill, a second stop signal, a crash) remove the registered temporary
// copies of passwords first, as the plain handlers do without a terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_folder.hpp"
#include "system/temporary_files.hpp"
#include "terminal/terminal_signals.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

TEST(TerminalSignals, AHandlerThatEndsTheProgramRemovesTheTemporaryCopies) {
    TempFolder folder;
    struct Case {
        int signal;
        int times;  // a stop signal ends the program at once the second time
    };
    for (const Case c : {Case{SIGINT, 1}, Case{SIGTERM, 2}, Case{SIGHUP, 2}, Case{SIGSEGV, 1}}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int output = ::open("/dev/null", O_WRONLY);
            terminal_signals::install(-1, output, termios{});
            testing::write_bytes(folder / ".Passmast.Old.ABCDEF", "SECRET\r\n");
            const TemporaryFileName name((folder / ".Passmast.Old.ABCDEF").string());
            for (int i = 0; i < c.times; ++i) raise(c.signal);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.signal;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_FALSE(folder.has(".Passmast.Old.ABCDEF")) << c.signal;
    }
}

}  // namespace
}  // namespace corvamel
