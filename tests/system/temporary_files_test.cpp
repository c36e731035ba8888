// A registered temporary file is removed by a signal that ends the program,
// before it dies by that signal; a handler someone else set, or a signal
// ignored, is left alone; the handlers go when the last name does.
#include "system/temporary_files.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_folder.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

using Handler = void (*)(int);

Handler handler_of(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// The child registers `path`, then raises `signal`; its wait status.
int raise_with_registered(const std::filesystem::path& path, int signal) {
    const pid_t child = fork();
    if (child == 0) {
        testing::write_bytes(path, "SECRET\r\n");
        const TemporaryFileName name(path.string());
        raise(signal);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(TemporaryFiles, AnEndingSignalRemovesThemAndStillEndsTheProgram) {
    TempFolder folder;
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        const int status = raise_with_registered(folder / ".Selected.dat.ABCDEF", signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_FALSE(folder.has(".Selected.dat.ABCDEF")) << signal;
    }
}

TEST(TemporaryFiles, IgnoredSignalsAndOtherHandlersAreLeftAlone) {
    TempFolder folder;
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGHUP, SIG_IGN);
        testing::write_bytes(folder / "t", "x");
        {
            const TemporaryFileName name((folder / "t").string());
            raise(SIGHUP);  // ignored, as nohup asked
            if (handler_of(SIGHUP) != SIG_IGN || handler_of(SIGTERM) == SIG_DFL) _exit(2);
        }
        // The last name gone, the dispositions are as they were.
        _exit(handler_of(SIGHUP) == SIG_IGN && handler_of(SIGTERM) == SIG_DFL ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(folder.has("t")) << "the owner removes its file; letting the name go does not";
}

TEST(TemporaryFiles, ANameLetGoIsNotRemoved) {
    TempFolder folder;
    const pid_t child = fork();
    if (child == 0) {
        testing::write_bytes(folder / "renamed", "x");
        TemporaryFileName name((folder / "renamed").string());
        name.reset();  // renamed into place, say
        const TemporaryFileName other((folder / "other").string());
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(folder.has("renamed"));
}

}  // namespace
}  // namespace corvamel
