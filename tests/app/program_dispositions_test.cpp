// A run of the program ignores SIGXFSZ from before its first file is opened
// until after its last is closed, and gives back what it found.
#include <signal.h>

#include <gtest/gtest.h>

#include "app/run_program.hpp"
#include "support/scripted_backend.hpp"
#include "support/test_folder.hpp"
#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

// Notes SIGXFSZ's disposition at every key the program waits for.
class DispositionWatch : public ScriptedBackend {
public:
    std::optional<Key> wait_key(std::optional<double> deadline) override {
        struct sigaction now {};
        sigaction(SIGXFSZ, nullptr, &now);
        if (now.sa_handler != SIG_IGN) ++waits_not_ignoring;
        ++waits;
        return ScriptedBackend::wait_key(deadline);
    }
    int waits = 0;
    int waits_not_ignoring = 0;
};

TEST(ProgramDispositions, TheRunIgnoresTheFileSizeSignalAndGivesItBack) {
    struct sigaction before {};
    set_signal_action(SIGXFSZ, SIG_DFL, 0, &before);

    testing::TempFolder folder;
    folder.put("PassMast.arc", "TIGER7\r\n");
    DispositionWatch backend;
    backend.type_at(10, "7<enter>y");
    RunSettings settings;
    settings.folder = folder.path();
    settings.report_to_stderr = false;
    EXPECT_EQ(run_program(backend, settings), 0);

    EXPECT_GT(backend.waits, 0);
    EXPECT_EQ(backend.waits_not_ignoring, 0);
    struct sigaction after {};
    sigaction(SIGXFSZ, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    restore_signal_action(SIGXFSZ, before);
}

}  // namespace
}  // namespace corvamel
