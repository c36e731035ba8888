#include "commands/printer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "support/fatal_message.hpp"
#include "support/test_folder.hpp"

namespace corvamel {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
protected:
    // Printer takes its target as a string, and the same string is spliced into shell commands and
    // expected causes, so the path is handed out as text.
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string contents(const std::string& name) const { return folder_.get(name); }

    // GoogleTest builds a new fixture for each test, so file names such as "lpt" and "out" can be
    // reused without one test seeing another's folder object.
    testing::TempFolder folder_;
};

using testing::fatal_message;
using testing::fatal_stop;

// The descriptors the process has open: a document holds one (or two, the
// pipe to a spooler and the file its messages go to) until it ends.
std::ptrdiff_t open_descriptors() {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
}

// Whether a child of the process is still to be reaped: a spooler that was
// not waited for.
bool child_left() { return waitpid(-1, nullptr, WNOHANG) >= 0; }

// A printer of the tests' own: what the layout sends, and when the
// document opens and ends.
class RecordingTransport : public PrinterTransport {
public:
    explicit RecordingTransport(std::string& log) : log_(log) {}
    void open() override {
        if (!open_) log_ += "[open]";
        open_ = true;
    }
    void send(std::string_view bytes) override {
        open();
        log_ += bytes;
    }
    void end_document() override {
        if (open_) log_ += "[end]";
        open_ = false;
    }
    void abandon() noexcept override {
        if (open_) log_ += "[abandon]";
        open_ = false;
    }

private:
    std::string& log_;
    bool open_ = false;
};

TEST(PrinterLayout, TheFirstOutputOfADocumentOpensItEvenWhenItSendsNothing) {
    std::string log;
    Printer printer(std::make_unique<RecordingTransport>(log));
    printer.printer_tab_to(1);  // already there: nothing to send
    printer.printer_end_document();
    printer.printer_end_document();  // nothing open: nothing happens
    printer.printer_write_text("A");
    printer.close();
    EXPECT_EQ(log, "[open][end][open]A[abandon]");
}

TEST_F(PrinterTest, TabToFollowsTheTabRulesOnThePrinterColumn) {
    struct Case {
        int start_column;
        int target;
        std::string sent;
    };
    const Case cases[] = {
        {30, 25, "\r\n" + std::string(24, ' ')},  // beyond the target: a line end first
        {12, 12, ""},                             // already there: nothing
        {1, 5, "    "},
        {3, 0, "\r\n"},                    // column 0 means column 1
        {1, 85, "    "},                   // above 80: modulo 80
        {1, 160, ""},                      // modulo 80 gives 0: column 1
        {100, 90, "\r\n" + std::string(9, ' ')},  // the printer column may pass 80
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start_column) + " to " + std::to_string(c.target));
        std::string log;
        Printer printer(std::make_unique<RecordingTransport>(log));
        const std::string before(static_cast<std::size_t>(c.start_column - 1), 'x');
        printer.printer_write_text(before);
        printer.printer_tab_to(c.target);
        printer.printer_end_document();
        EXPECT_EQ(log, "[open]" + before + c.sent + "[end]");
        EXPECT_EQ(printer.column(), 1) << "a new document starts in column 1";
    }
}

// Ending a document adds no form feed of its own: the one byte expected here comes from
// printer_new_page.
TEST_F(PrinterTest, NewPageThenEndDocumentSendsExactlyOneFormFeed) {
    Printer printer(path("lpt"));
    printer.printer_new_page();
    printer.printer_end_document();
    EXPECT_EQ(contents("lpt"), "\f");
}

TEST_F(PrinterTest, ADocumentIsAppendedToAFileByteForByte) {
    {
        // The unnamed stream is destroyed at the end of this statement, so the earlier job is
        // flushed and closed before the printer opens the file to append.
        std::ofstream(folder_ / "lpt", std::ios::binary) << "earlier job\f";
    }
    Printer printer(path("lpt"));
    printer.printer_tab_to(5);
    printer.printer_write_text("*");
    printer.printer_tab_to(25);
    // The text is 9 bytes and each counts as one column, the control code included: from column 25
    // the printer comes to 34, and the tab to 74 below sends the 40 blanks that the expected text
    // holds.
    printer.printer_write_text("P\xE4SSWORD\x01");  // bytes above 127 and control codes unchanged
    printer.printer_tab_to(74);
    printer.printer_write_line("*");
    printer.printer_write_line();
    printer.printer_write_line(std::string(120, '-'));  // a long line is not broken
    printer.printer_new_page();
    printer.printer_end_document();

    std::string expected = "earlier job\f";
    expected += "    *" + std::string(19, ' ') + "P\xE4SSWORD\x01" + std::string(40, ' ') + "*\r\n";
    expected += "\r\n";
    expected += std::string(120, '-') + "\r\n\f";
    EXPECT_EQ(contents("lpt"), expected);
}

TEST_F(PrinterTest, ANamedPipeWithAReaderGetsTheWholeDocument) {
    // The pipe must exist before the printer opens it; otherwise the open would create an ordinary
    // file under that name.
    ASSERT_EQ(mkfifo(path("lpt").c_str(), 0600), 0);
    std::string received;
    // The reader has to run before the Printer is used, because opening a named pipe for writing
    // needs someone at the other end. It reads to end of file, which it meets once the writing
    // side has been closed.
    std::thread reader([&] {
        std::ifstream in(folder_ / "lpt", std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    // The open waits for the reader, and the writes wait for it to catch up.
    const std::string page(300000, 'x');
    {
        Printer printer(path("lpt"));
        printer.printer_write_line(page);
        printer.printer_end_document();
    }
    // The join must come before the check: it ends the thread's use of `received` and makes its
    // contents visible here.
    reader.join();
    EXPECT_EQ(received, page + "\r\n");
}

TEST_F(PrinterTest, AFileTargetIsCreatedPrivate) {
    Printer printer(path("lpt"));
    printer.printer_write_line("secret");
    printer.printer_end_document();
    struct stat info {};
    ASSERT_EQ(stat(path("lpt").c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for the group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PrinterTest, EachDocumentOpensTheChannelAgain) {
    const std::ptrdiff_t before = open_descriptors();
    Printer printer("|cat >> '" + path("out") + "'; echo run >> '" + path("runs") + "'");
    EXPECT_EQ(open_descriptors(), before) << "nothing is opened before the first output";
    printer.printer_write_line("one");
    EXPECT_GT(open_descriptors(), before);
    printer.printer_new_page();
    printer.printer_end_document();
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_FALSE(child_left());
    // The spooler has finished by the time the document has ended.
    EXPECT_EQ(contents("out"), "one\r\n\f");
    printer.printer_write_line("two");
    printer.printer_end_document();
    printer.printer_end_document();  // nothing open: nothing happens
    EXPECT_EQ(contents("out"), "one\r\n\ftwo\r\n");
    EXPECT_EQ(contents("runs"), "run\nrun\n");
}

TEST_F(PrinterTest, ACommandTargetGetsTheDocumentOnItsInput) {
    // Large enough to fill the pipe several times over.
    std::string line(70, 'a');
    Printer printer("|cat > '" + path("out") + "'");
    std::string expected;
    // Each line is 72 bytes with its line end, so 360,000 bytes pass through the pipe in many
    // small writes.
    for (int i = 0; i < 5000; ++i) {
        printer.printer_write_line(line);
        expected += line + "\r\n";
    }
    printer.printer_end_document();
    EXPECT_EQ(contents("out"), expected);
}

TEST_F(PrinterTest, Faults) {
    const std::string big(300000, 'x');
    std::ofstream(path("not-executable")) << "#!/bin/sh\n";
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // The cause (standard error only) quotes the spooler and how it ended,
    // or names the device and the system's reason. Where the shell's own
    // words follow, `cause` is what the cause starts with and `also` a part
    // of the shell's words.
    struct Case {
        std::string name;
        std::string target;
        std::string document;
        std::string message;
        std::string cause;
        std::string also = "";
    };
    const Case cases[] = {
        {"spooler exits with an error after reading", "|cat > /dev/null; exit 3", "short", "Device fault",
         "the spooler \"cat > /dev/null; exit 3\" exited with status 3"},
        {"spooler fails without reading", "|exit 1", big, "Device fault", "the spooler \"exit 1\" exited with status 1"},
        {"spooler says why it fails", "|cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1",
         "short", "Device fault",
         "the spooler \"cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1\" exited with "
         "status 1: lp: Error - No default destination."},
        {"spooler says two lines", "|cat > /dev/null; printf 'one\\r\\ntwo\\n\\n' >&2; exit 2", "short",
         "Device fault",
         "the spooler \"cat > /dev/null; printf 'one\\r\\ntwo\\n\\n' >&2; exit 2\" exited with status 2: one; two"},
        {"spooler killed", "|kill -9 $$", "short", "Device fault",
         "the spooler \"kill -9 $$\" was killed by signal 9 (Killed)"},
        // The shell starts, but the spooler it names cannot be: no printer to reach.
        {"spooler that cannot be found", "|no-such-spooler-corvamel", "short", "Device timeout",
         "the spooler \"no-such-spooler-corvamel\" exited with status 127: the shell could not find or run it: ",
         "no-such-spooler-corvamel: not found"},
        {"spooler that cannot be found, long document", "|no-such-spooler-corvamel", big, "Device timeout",
         "the spooler \"no-such-spooler-corvamel\" exited with status 127: the shell could not find or run it: ",
         "no-such-spooler-corvamel: not found"},
        {"spooler that cannot be run", "|" + path("not-executable"), big, "Device timeout",
         "the spooler \"" + path("not-executable") + "\" exited with status 126: the shell could not find or run it: ",
         "Permission denied"},
        {"spooler ends without reading", "|exec true", big, "Device I/O error",
         "writing to the spooler failed (Broken pipe); the spooler \"exec true\" exited with status 0"},
        {"folder that does not exist", path("missing/lpt"), "short", "Device timeout",
         path("missing/lpt") + " (No such file or directory)"},
        {"a folder as the device", folder_.path().string(), "short", "Device timeout",
         folder_.path().string() + " (Is a directory)"},
        {"device that refuses writes", "/dev/full", "short", "Device I/O error",
         "/dev/full (No space left on device)"},
        {"named pipe that nobody reads", path("fifo"), "short", "Device timeout",
         path("fifo") + " (a named pipe that nobody read within 2 seconds)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::ptrdiff_t before = open_descriptors();
        Printer printer(c.target);
        const testing::FatalStop stop = fatal_stop([&] {
            printer.printer_write_text(c.document);
            printer.printer_end_document();
        });
        EXPECT_EQ(stop.message, c.message);
        if (c.also.empty()) {
            EXPECT_EQ(stop.cause, c.cause);
        } else {
            EXPECT_EQ(stop.cause.substr(0, c.cause.size()), c.cause) << stop.cause;
            EXPECT_NE(stop.cause.find(c.also, c.cause.size()), std::string::npos) << stop.cause;
        }
        EXPECT_EQ(open_descriptors(), before) << "the document is closed after its fault";
        EXPECT_FALSE(child_left()) << "the spooler is waited for";
    }
}

// What a spooler writes to its standard error is kept for the cause of a
// fault; it never reaches the program's own standard error, which may be
// the terminal the screen is drawn on.
TEST_F(PrinterTest, TheSpoolersMessagesNeverReachTheProgramsStandardError) {
    // The duplicate keeps the real standard error reachable. Until it is put back no ASSERT may be
    // used, as its early return would leave descriptor 2 pointing at the file.
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    // The file is created here because the open below passes no O_CREAT.
    std::ofstream(path("errors")).close();
    const int errors = ::open(path("errors").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(errors, 0);
    ::dup2(errors, STDERR_FILENO);
    ::close(errors);
    std::string failed;
    {
        // This command succeeds but still writes to its standard error, so the case without a
        // fault is covered as well as the failing one below.
        Printer good("|cat > '" + path("out") + "'; echo 'request id is PDF-1' >&2");
        good.printer_write_line("sheet");
        good.printer_end_document();
        Printer bad("|cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1");
        failed = fatal_stop([&] {
                     bad.printer_write_line("sheet");
                     bad.printer_end_document();
                 }).cause;
    }
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(contents("errors"), "");
    EXPECT_EQ(contents("out"), "sheet\r\n");
    EXPECT_NE(failed.find(": lp: Error - No default destination."), std::string::npos) << failed;
}

TEST_F(PrinterTest, CloseWaitsForTheSpoolerAndReportsNothing) {
    Printer printer("|cat > '" + path("out") + "'; exit 4");
    const std::ptrdiff_t before = open_descriptors();
    printer.printer_write_text("half a sheet");
    printer.close();
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_FALSE(child_left());
    EXPECT_EQ(contents("out"), "half a sheet");
}

TEST_F(PrinterTest, AnEmptyTargetMeansTheSystemSpooler) {
    // lp is looked up on PATH: a PATH holding only a fake lp shows it is the one run.
    fs::create_directory(folder_ / "bin");
    {
        // The block closes the script before it is used. The text has to be flushed, and Linux
        // refuses to execute a file that is still open for writing.
        std::ofstream script(folder_ / "bin" / "lp");
        // cat needs its full path, because the script inherits a PATH that holds nothing but the
        // fake lp.
        script << "#!/bin/sh\nexec /bin/cat > '" << path("spooled") << "'\n";
    }
    fs::permissions(folder_ / "bin" / "lp", fs::perms::owner_all);
    const char* saved = std::getenv("PATH");
    // The value is copied before setenv, which may invalidate the pointer getenv returned. An
    // unset PATH gives a null pointer, which must not reach the string constructor.
    const std::string saved_path = saved ? saved : "";
    setenv("PATH", path("bin").c_str(), 1);
    {
        Printer printer("");
        printer.printer_write_line("via lp");
        printer.printer_end_document();
    }
    // The environment belongs to the whole process, so PATH is put back before anything else in
    // this run needs it.
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(contents("spooled"), "via lp\r\n");
}

// A first try on a machine without a print queue: lp, the default, fails or
// is not there. The cause then says how to print elsewhere; another
// spooler's fault says nothing of lp (the table of Faults above).
TEST_F(PrinterTest, TheSystemSpoolersFaultsSayTheWayOn) {
    fs::create_directory(folder_ / "with-lp");
    fs::create_directory(folder_ / "without-lp");
    {
        std::ofstream script(folder_ / "with-lp" / "lp");
        script << "#!/bin/sh\n/bin/cat > /dev/null; echo 'lp: Error - No default destination.' >&2; exit 1\n";
    }
    fs::permissions(folder_ / "with-lp" / "lp", fs::perms::owner_all);
    const std::string elsewhere =
        "Set CORVAMEL_PRINTER to a file, or to '|lp -d QUEUE' for a print queue (lpstat -d shows the default).";
    const std::string install = "Install lp (Debian: cups-client), or set CORVAMEL_PRINTER to a file.";
    // The cause starts with `cause` and, after the shell's own words when the
    // spooler could not be found, ends in `way_on`.
    struct Case {
        const char* target;
        const char* path;
        std::string message;
        std::string cause;
        std::string way_on;
    };
    const Case cases[] = {
        {"", "with-lp", "Device fault",
         "the spooler \"lp\" exited with status 1: lp: Error - No default destination. " + elsewhere, elsewhere},
        {"|lp -d nowhere", "with-lp", "Device fault",
         "the spooler \"lp -d nowhere\" exited with status 1: lp: Error - No default destination. " + elsewhere,
         elsewhere},
        {"", "without-lp", "Device timeout",
         "the spooler \"lp\" exited with status 127: the shell could not find or run it: ", ". " + install},
        {"|lpr", "with-lp", "Device timeout",
         "the spooler \"lpr\" exited with status 127: the shell could not find or run it: ", ""},
    };
    const char* saved = std::getenv("PATH");
    const std::string saved_path = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " on " + c.path);
        setenv("PATH", path(c.path).c_str(), 1);
        Printer printer(c.target);
        const testing::FatalStop stop = fatal_stop([&] {
            printer.printer_write_line("sheet");
            printer.printer_end_document();
        });
        setenv("PATH", saved_path.c_str(), 1);
        EXPECT_EQ(stop.message, c.message);
        EXPECT_EQ(stop.cause.substr(0, c.cause.size()), c.cause) << stop.cause;
        if (c.way_on.empty())
            EXPECT_EQ(stop.cause.find("CORVAMEL_PRINTER"), std::string::npos) << stop.cause;
        else
            EXPECT_TRUE(stop.cause.ends_with(c.way_on)) << stop.cause;
    }
}

}  // namespace
}  // namespace corvamel
