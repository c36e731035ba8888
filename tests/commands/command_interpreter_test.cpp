// The command interpreter: its length limit, the built-in copy, and other
// command lines run by the system shell with their output on the screen.
#include "commands/command_interpreter.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "console/console.hpp"
#include "support/scripted_backend.hpp"
#include "console/screen_text.hpp"
#include "files/files.hpp"
#include "support/fatal_message.hpp"
#include "support/test_folder.hpp"

namespace corvamel {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms private_file = fs::perms::owner_read | fs::perms::owner_write;

class CommandInterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("COMSPEC");
        console_.set_colours(7, 1);
        console_.clear_screen();
    }
    std::string row(int r) const { return screen_row_text(console_.screen(), r); }
    std::string fatal_message(std::string_view command) {
        return testing::fatal_message([&] { commands_.run_command(command); });
    }

    testing::TempFolder folder_;
    ScriptedBackend backend_;
    Console console_{backend_};
    Files files_{folder_.path()};
    CommandInterpreter commands_{console_, files_};
};

TEST_F(CommandInterpreterTest, CommandTextsUpTo124CharactersRun) {
    const std::string command_124 = "echo " + std::string(119, 'a');
    ASSERT_EQ(command_124.size(), 124u);
    EXPECT_TRUE(commands_.run_command(command_124));
    EXPECT_EQ(row(1), std::string(80, 'a'));
    EXPECT_EQ(row(2), std::string(39, 'a'));

    EXPECT_EQ(fatal_message(command_124 + "a"), "Illegal function call");
    EXPECT_EQ(fatal_message("copy " + std::string(120, 'x')), "Illegal function call");
}

TEST_F(CommandInterpreterTest, CopyWordInAnyCaseFindsNamesInAnyCase) {
    folder_.put("PASSMAST.ARC", "ALPHA\r\nBETA\r\n", private_file);
    folder_.put("passmast.BAK", "old\r\n", private_file | fs::perms::group_read);
    const std::string commands[] = {"copy Passmast.arc Passmast.Bak", "COPY passmast.arc PASSMAST.bak",
                                    "  Copy   PassMast.Arc   passmast.bak"};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        folder_.put("PASSMAST.ARC", "ALPHA\r\nBETA\r\n" + command + "\r\n", private_file);
        console_.clear_screen();
        EXPECT_TRUE(commands_.run_command(command));
        EXPECT_EQ(row(1), "        1 file(s) copied.");
        EXPECT_EQ(console_.screen().cursor_row, 2);
        // The target keeps the name and the mode it had; no other file appears.
        EXPECT_EQ(folder_.get("passmast.BAK"), "ALPHA\r\nBETA\r\n" + command + "\r\n");
        EXPECT_EQ(folder_.mode_of("passmast.BAK"), 0640u);
        EXPECT_EQ(folder_.listing(), "PASSMAST.ARC passmast.BAK ");
    }
}

TEST_F(CommandInterpreterTest, ACopyMadeAnewIsPrivateAndNamedAsTheFileLayerNamesIt) {
    folder_.put("passmast.arc", std::string("\x1A\x00\xFF bytes kept", 14), private_file);
    EXPECT_TRUE(commands_.run_command("Copy Passmast.arc Passmast.Bak"));
    EXPECT_EQ(folder_.listing(), "Passmast.bak passmast.arc ");
    EXPECT_EQ(folder_.get("Passmast.bak"), std::string("\x1A\x00\xFF bytes kept", 14));
    EXPECT_EQ(folder_.mode_of("Passmast.bak"), 0600u);
}

TEST_F(CommandInterpreterTest, CopyFailures) {
    folder_.put("PassMast.arc", "DATA\r\n", private_file);
    folder_.put("Passmast.Old", "OLDER\r\n", fs::perms::owner_read);
    struct Case {
        std::string command;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"Copy Passmast.bak Passmast.Old", {"File not found - Passmast.bak", "        0 file(s) copied."}},
        {"copy PassMast.arc passmast.arc", {"File cannot be copied onto itself", "        0 file(s) copied."}},
        {"copy PassMast.arc", {"File cannot be copied onto itself", "        0 file(s) copied."}},
        {"copy PassMast.arc passmast.old", {"Access denied - passmast.old", "        0 file(s) copied."}},
        {"copy", {"Required parameter missing"}},
        {"copy a b c", {"Too many parameters - c"}},
        // A folder that is not there: no lock to take, the copy's own failure.
        {"copy PassMast.arc nosuch/x", {"File creation error - nosuch/x", "        0 file(s) copied."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        console_.clear_screen();
        EXPECT_FALSE(commands_.run_command(c.command));
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row(static_cast<int>(i) + 1), c.rows[i]);
        EXPECT_EQ(row(static_cast<int>(c.rows.size()) + 1), "");
        EXPECT_EQ(folder_.listing(), "PassMast.arc Passmast.Old ");
        EXPECT_EQ(folder_.get("Passmast.Old"), "OLDER\r\n");
        EXPECT_EQ(folder_.get("PassMast.arc"), "DATA\r\n");
    }
}

// A copy into another folder is made under that folder's lock too: while
// another copy of the program holds it, the copy waits.
TEST_F(CommandInterpreterTest, ACopyIntoAnotherFolderTakesItsLock) {
    folder_.put("PassMast.arc", "DATA\r\n", private_file);
    const testing::TempFolder elsewhere;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        Files there(elsewhere.path());
        const FolderLock::Held held = there.lock_data_files();
        [[maybe_unused]] const ssize_t n = write(ready[1], "x", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(commands_.run_command("copy PassMast.arc " + (elsewhere.path() / "copy.txt").string()));
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "it waited";
    EXPECT_EQ(elsewhere.get("copy.txt"), "DATA\r\n");
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(CommandInterpreterTest, ACopyKilledMidwayLeavesTheTargetWhole) {
    // The copier is killed by the file size limit (SIGXFSZ at its default
    // action) once part of the copy has reached the disk.
    folder_.put("Passmast.bak", "PREVIOUS GENERATION\r\n", private_file);
    folder_.put("big", std::string(300000, 'h'));
    constexpr rlim_t limit = 100000;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit size{limit, limit};
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_FSIZE, &size);
        setrlimit(RLIMIT_CORE, &no_core);
        signal(SIGXFSZ, SIG_DFL);
        ScriptedBackend backend;
        Console console(backend);
        Files files(folder_.path());
        CommandInterpreter commands(console, files);
        commands.run_command("copy big Passmast.bak");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(folder_.get("Passmast.bak"), "PREVIOUS GENERATION\r\n");
    // What it had written is a hidden copy of its own, which the next copy
    // that takes the folder's lock finds stale and removes.
    std::uintmax_t partial = 0;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        if (entry.path().filename().string().starts_with(".Passmast.bak.")) partial = entry.file_size();
    EXPECT_EQ(partial, limit);
    EXPECT_TRUE(commands_.run_command("copy Passmast.bak Passmast.Old"));
    EXPECT_EQ(folder_.listing(), "Passmast.Old Passmast.bak big ");
}

TEST_F(CommandInterpreterTest, OtherCommandsRunInTheShellWithTheirOutputOnTheScreen) {
    console_.move_to(5, 10);
    console_.write_text("drawn before");
    console_.move_to(6, 1);
    EXPECT_TRUE(commands_.run_command("echo out; echo err >&2; read line; echo \"read:$line:$?\""));
    EXPECT_EQ(row(5), "         drawn before");
    EXPECT_EQ(row(6), "out");
    EXPECT_EQ(row(7), "err");
    EXPECT_EQ(row(8), "read::1");  // standard input is empty
    EXPECT_EQ(console_.screen().cursor_row, 9);
    EXPECT_EQ(console_.screen().cursor_column, 1);
    EXPECT_EQ(console_.screen().at(6, 1).colours, (Colours{7, 1}));

    EXPECT_FALSE(commands_.run_command("exit 3"));
    EXPECT_FALSE(commands_.run_command("no-such-command-corvamel"));
    EXPECT_EQ(row(9).find("not found") != std::string::npos, true) << row(9);
}

TEST_F(CommandInterpreterTest, AccentedLettersReachTheShellAndTheFolderInUtf8) {
    // Code 130 is the e with an acute accent that the keyboard types.
    const std::string cafe = "caf\x82";
    const std::string folder = folder_.path().string();  // ASCII, the same in both spellings
    EXPECT_TRUE(commands_.run_command("echo " + cafe + "; echo x > '" + folder + "/" + cafe + ".txt'"));
    EXPECT_EQ(row(1), "café");
    EXPECT_EQ(folder_.get("café.txt"), "x\n");

    console_.clear_screen();
    EXPECT_TRUE(commands_.run_command("copy " + cafe + ".txt Copy.txt"));
    EXPECT_EQ(folder_.get("Copy.txt"), "x\n");
    EXPECT_FALSE(commands_.run_command("copy " + cafe + ".doc Copy.txt"));
    EXPECT_EQ(row(1), "        1 file(s) copied.");
    EXPECT_EQ(row(2), "File not found - café.doc");
}

TEST_F(CommandInterpreterTest, ComspecNamesTheInterpreter) {
    const std::string script = (folder_ / "interpreter").string();
    folder_.put("interpreter", "#!/bin/sh\necho \"args:$#:$*\"\n", fs::perms::owner_all);
    setenv("COMSPEC", script.c_str(), 1);
    EXPECT_TRUE(commands_.run_command("dir /w"));
    EXPECT_EQ(row(1), "args:2:-c dir /w");
    EXPECT_TRUE(commands_.run_command(""));  // interactive: no arguments at all
    EXPECT_EQ(row(2), "args:0:");
    // The built-in copy does not depend on the interpreter.
    folder_.put("PassMast.arc", "X\r\n", private_file);
    EXPECT_TRUE(commands_.run_command("copy PassMast.arc Passmast.bak"));
    EXPECT_EQ(row(3), "        1 file(s) copied.");

    setenv("COMSPEC", (folder_ / "missing-interpreter").c_str(), 1);
    EXPECT_EQ(fatal_message("dir"), "Illegal function call");
    EXPECT_EQ(fatal_message(""), "Illegal function call");
    setenv("COMSPEC", folder_.path().c_str(), 1);  // a folder cannot be run either
    EXPECT_EQ(fatal_message("dir"), "Illegal function call");
}

TEST_F(CommandInterpreterTest, InteractiveUseWithoutComspecStartsTheUsersShell) {
    folder_.put("myshell", "#!/bin/sh\necho \"my shell $#\"\n", fs::perms::owner_all);
    const char* saved = std::getenv("SHELL");
    const std::string saved_shell = saved ? saved : "";
    setenv("SHELL", (folder_ / "myshell").c_str(), 1);
    EXPECT_TRUE(commands_.run_command(""));
    EXPECT_EQ(row(1), "my shell 0");
    unsetenv("SHELL");
    EXPECT_TRUE(commands_.run_command(""));  // /bin/sh, whose input is empty: it ends at once
    if (saved) setenv("SHELL", saved_shell.c_str(), 1);
}

TEST_F(CommandInterpreterTest, InterruptsGoToTheChildNotTheProgram) {
    // The program ignores SIGINT while the child runs (it survives the
    // first kill); the child gets the default action (it dies of the second).
    EXPECT_FALSE(commands_.run_command("kill -INT $PPID; kill -INT $$; echo survived"));
    EXPECT_EQ(row(1), "");
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);  // given back afterwards
}

// A back end that plays a terminal: it "runs" the child itself and gives
// back the child's screen: the model it was given, with the child's rows
// written over it and the cursor where the child left it.
class TerminalLikeBackend : public ScriptedBackend {
public:
    ChildRun run_child(const std::vector<std::string>& argv, const Screen& model, Colours colours,
                       const std::function<void(std::string_view)>&) override {
        ++runs;
        shown_at_start = presented_now;
        given_model = model;
        given_colours = colours;
        last_argv = argv;
        ChildRun run;
        run.screen = model;
        if (start_error != 0) {
            run.exit = ChildExit::not_started(start_error);
            return run;
        }
        Screen& screen = *run.screen;
        for (const auto& [row, text] : child_rows)
            for (std::size_t i = 0; i < text.size(); ++i)
                screen.at(row, 1 + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(text[i]), Colours{14, 4}};
        screen.cursor_row = cursor.first;
        screen.cursor_column = cursor.second;
        run.exit = ChildExit::exited(exit_code);
        return run;
    }
    void present(const Screen& screen, Moment moment) override {
        presented_now = screen;
        ScriptedBackend::present(screen, moment);
    }
    int runs = 0;
    Screen presented_now;
    Screen shown_at_start;
    Screen given_model;
    Colours given_colours;
    std::vector<std::string> last_argv;
    std::vector<std::pair<int, std::string>> child_rows;
    std::pair<int, int> cursor{1, 1};
    int exit_code = 0;
    int start_error = 0;
};

TEST(CommandInterpreterTerminalTest, TheChildsScreenBecomesTheModelAndTheCursorComesBack) {
    TerminalLikeBackend backend;
    Console console(backend);
    Files files(fs::temp_directory_path());
    CommandInterpreter commands(console, files);
    unsetenv("COMSPEC");

    console.set_colours(7, 1);
    console.move_to(3, 1);
    console.write_text("drawn");
    console.line_end();
    backend.child_rows = {{4, "one"}, {5, "two"}, {25, "on the last row"}};
    backend.cursor = {12, 7};
    EXPECT_TRUE(commands.run_command("true"));
    EXPECT_EQ(backend.runs, 1);
    EXPECT_EQ(backend.last_argv, (std::vector<std::string>{"/bin/sh", "-c", "true"}));
    EXPECT_EQ(screen_row_text(backend.shown_at_start, 3), "drawn");  // drawn before the child writes
    EXPECT_EQ(screen_row_text(backend.given_model, 3), "drawn");     // the child's screen starts as the model
    EXPECT_EQ(backend.given_colours, (Colours{7, 1}));
    EXPECT_EQ(screen_row_text(console.screen(), 4), "one");  // kept for a repaint, in the child's colours
    EXPECT_EQ(console.screen().at(4, 1).colours, (Colours{14, 4}));
    EXPECT_EQ(screen_row_text(console.screen(), 25), "on the last row");
    EXPECT_EQ(console.screen().cursor_row, 12);  // where the child left it
    EXPECT_EQ(console.screen().cursor_column, 7);

    // Left on row 25: a line end brings it to row 24 with the text area
    // scrolled; row 25 keeps what the child wrote there.
    backend.child_rows = {{25, "LASTLINE-NOEOL "}};
    backend.cursor = {25, 15};
    backend.exit_code = 1;
    EXPECT_FALSE(commands.run_command("false"));
    EXPECT_EQ(console.screen().cursor_row, 24);
    EXPECT_EQ(console.screen().cursor_column, 1);
    EXPECT_EQ(screen_row_text(console.screen(), 2), "drawn");
    EXPECT_EQ(screen_row_text(console.screen(), 3), "one");
    EXPECT_EQ(screen_row_text(console.screen(), 25), "LASTLINE-NOEOL");
    EXPECT_EQ(console.screen().at(24, 1).colours, (Colours{7, 1})) << "the row scrolled in is in the program's colours";

    // With the key line shown, it is drawn again over the child's row 25.
    console.define_soft_key(2, "Backup\r");
    console.show_soft_keys(true);
    backend.child_rows = {{25, "the child's own last row"}};
    backend.cursor = {10, 1};
    backend.exit_code = 0;
    EXPECT_TRUE(commands.run_command("true"));
    EXPECT_EQ(screen_row_text(console.screen(), 25).substr(0, 15), "1       2Backup");

    // A child that cannot start stops the program.
    backend.start_error = ENOENT;
    EXPECT_THROW(commands.run_command("dir"), FatalError);
    backend.start_error = ENOMEM;
    try {
        commands.run_command("dir");
        ADD_FAILURE() << "no stop";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Out of memory");
    }
}

}  // namespace
}  // namespace corvamel
