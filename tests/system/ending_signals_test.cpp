// The one handler of the ending signals: the clean-ups run in their order
// whatever order they were registered in, a signal taken up lets the
// program go on, and dispositions come back as they were when the last
// owner that caught them ends.
#include "system/ending_signals.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace corvamel {
namespace {

int report_fd = -1;

void report(char what) { [[maybe_unused]] const ssize_t n = write(report_fd, &what, 1); }
void temporary_files_clean_up() noexcept { report('F'); }
void terminal_clean_up() noexcept { report('T'); }
bool take_up_hang_up(int signal) noexcept {
    report('?');
    return signal == SIGHUP;
}

struct sigaction current(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now;
}

// Runs `body` in a child with report() writing into a pipe; what it
// reported, and how it ended.
template <typename Body>
std::pair<std::string, int> in_child(Body body) {
    int ends[2];
    if (pipe(ends) != 0) return {"no pipe", 0};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        report_fd = ends[1];
        body();
        _exit(0);
    }
    close(ends[1]);
    std::string reported;
    char buffer[64];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {reported, status};
}

TEST(EndingSignals, TheCleanUpsRunInTheirOrderThenTheSignalEndsTheProgram) {
    for (const int signal : ending_signals) {
        const auto [reported, status] = in_child([signal] {
            set_ending_clean_up(EndingCleanUp::terminal, terminal_clean_up);
            set_ending_clean_up(EndingCleanUp::temporary_files, temporary_files_clean_up);
            const EndingSignalsCaught caught(true);
            raise(signal);
            report('!');  // not reached
        });
        EXPECT_EQ(reported, "FT") << signal;
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

TEST(EndingSignals, ASignalTakenUpLetsTheProgramGoOn) {
    const auto [reported, status] = in_child([] {
        set_ending_clean_up(EndingCleanUp::terminal, terminal_clean_up);
        set_ending_signal_taker(take_up_hang_up);
        const EndingSignalsCaught caught(true);
        raise(SIGHUP);  // taken up: goes on
        report('+');
        raise(SIGTERM);  // not taken up: ends it
        report('!');
    });
    EXPECT_EQ(reported, "?+?T");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(EndingSignals, OwnersNestAndTheLastOnePutsBackWhatWasThere) {
    const auto [reported, status] = in_child([] {
        signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        struct sigaction quit {};
        quit.sa_handler = SIG_DFL;
        quit.sa_flags = SA_NODEFER;
        sigaction(SIGQUIT, &quit, nullptr);
        {
            const EndingSignalsCaught unseen_only(false);
            if (current(SIGHUP).sa_handler != SIG_IGN) report('1');
            if (current(SIGTERM).sa_handler == SIG_DFL) report('2');
            {
                const EndingSignalsCaught all(true);
                if (current(SIGHUP).sa_handler == SIG_IGN) report('3');
            }
            if (current(SIGHUP).sa_handler != SIG_IGN) report('4');
            if (current(SIGTERM).sa_handler == SIG_DFL) report('5');
        }
        if (current(SIGTERM).sa_handler != SIG_DFL) report('6');
        if (current(SIGQUIT).sa_handler != SIG_DFL || !(current(SIGQUIT).sa_flags & SA_NODEFER)) report('7');
    });
    EXPECT_EQ(reported, "") << "each digit is a disposition that was wrong";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace corvamel
