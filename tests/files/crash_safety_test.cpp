// A writer stopped by SIGKILL at any system call leaves the file it
// replaces with its old content or its whole new content, under its own
// name. The stops are made by strace on a small driver program, at the
// first, second, ... call of each system call a writer makes, until the
// driver runs to its end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "file_test_support.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

const char* driver() { return CORVAMEL_FILES_DRIVER; }

// Not called by the sanitizer build, whose tests skip before they ask.
[[maybe_unused]] bool have_strace() { return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0; }

#ifdef CORVAMEL_SANITIZED
// The sanitizer runtime makes system calls of its own, which would be the
// ones stopped; the order of the writer's calls is the same in both builds.
#define SKIP_UNLESS_STRACE_APPLIES() GTEST_SKIP() << "not under the sanitizers"
#else
#define SKIP_UNLESS_STRACE_APPLIES() \
    if (!have_strace()) GTEST_SKIP() << "strace is not available"
#endif

bool strace_knows(const std::string& syscall) {
    const std::string command = "strace -qq -o /dev/null -e inject=" + syscall + ":error=EIO:when=65535 true >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// True when the driver ran to its end, false when the injected signal stopped it.
bool run_stopped_at(const std::string& syscall, int call, const TempFolder& folder, const std::string& operation,
                    int lines) {
    // The leak check cannot run under ptrace; it would turn every run into a failure.
    const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                                "strace -f -qq -o /dev/null -e inject=" + syscall + ":signal=KILL:when=" +
                                std::to_string(call) + " " + driver() + " '" + folder.path().string() + "' " +
                                operation + " " + std::to_string(lines) + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string records(const char* prefix, int lines, bool quoted) {
    std::string bytes;
    char text[32];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(text, sizeof text, quoted ? "\"%s%05d\"\r\n" : "%s%05d\r\n", prefix, i);
        bytes += text;
    }
    return bytes;
}

const char* const writer_calls[] = {"openat", "write", "fsync", "fchmod", "fchmodat", "chmod", "close",
                                    "ftruncate", "rename", "renameat", "renameat2", "unlink"};

struct Target {
    std::string operation;
    std::string name;  // as it is on disk
    std::string old_bytes;
    std::string new_bytes;
};

void stop_at_every_call(const Target& target, int lines) {
    TempFolder folder;
    std::map<std::string, int> stops;
    for (const char* syscall : writer_calls) {
        if (!strace_knows(syscall)) continue;
        for (int call = 1;; ++call) {
            ASSERT_LT(call, 500) << syscall;
            folder.put(target.name, target.old_bytes);
            const bool finished = run_stopped_at(syscall, call, folder, target.operation, lines);
            const std::string now = folder.get(target.name);
            EXPECT_TRUE(now == target.old_bytes || now == target.new_bytes)
                << target.operation << " stopped at " << syscall << " call " << call << ": " << now.size()
                << " bytes";
            // Never a second file beside it under another letter case.
            int variants = 0;
            for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
                if (strcasecmp(entry.path().filename().c_str(), target.name.c_str()) == 0) ++variants;
            EXPECT_EQ(variants, 1) << folder.listing();
            if (finished) {
                EXPECT_EQ(now, target.new_bytes) << syscall;
                break;
            }
            ++stops[syscall];
        }
    }
    // The stops that matter were made: while writing, at the sync, at the rename.
    EXPECT_GT(stops["write"], 2);
    EXPECT_GT(stops["fsync"], 0);
    EXPECT_GT(stops["rename"] + stops["renameat"] + stops["renameat2"], 0);
}

TEST(CrashSafety, MasterRewriteIsOldOrNewWhereverItStops) {
    SKIP_UNLESS_STRACE_APPLIES();
    const int lines = 20000;
    stop_at_every_call({"rewrite", "passmast.ARC", records("OLD", lines, false), records("NEW", lines, false)},
                       lines);
}

TEST(CrashSafety, SelectedFileIsOldOrNewWhereverItStops) {
    SKIP_UNLESS_STRACE_APPLIES();
    const int lines = 20000;
    stop_at_every_call({"select", "Selected.dat", "\"OLD\"\r\n", records("NEW", lines, true)}, lines);
}

}  // namespace
}  // namespace corvamel
