// Every failure of the file layer stops the program with its own message,
// found from its condition, and leaves the files as they were; its cause
// (for standard error) names the file and the reason. The tests run as root
// too: read-only is the program's own check of the mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_test_support.hpp"
#include "files/file_errors.hpp"
#include "files/files.hpp"
#include "support/case_names.hpp"
#include "support/fatal_message.hpp"
#include "support/file_size_limit.hpp"

namespace corvamel {
namespace {

using testing::fatal_message;
using testing::fatal_stop;
using testing::FileSizeLimit;
using testing::TempFolder;

// One row of the table. The folder is prepared before the Files object exists, then the action
// must end in a fatal stop whose message and cause equal the last two fields exactly.
struct FailureCase {
    const char* what;
    std::function<void(TempFolder&)> prepare;
    std::function<void(Files&)> action;
    std::string message;
    std::string cause;  // "%" stands for the folder
};

// GoogleTest finds this overload by the argument's type and prints the case's description with it,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

// The bytes go in first, while the mode still lets them be written; 0444 then leaves everyone
// reading and nobody writing.
void read_only(TempFolder& folder, const std::string& name, const std::string& bytes) {
    folder.put(name, bytes);
    ::chmod((folder / name).c_str(), 0444);
}

// The table is built before any test runs, when no case has its folder yet; that is why the rows
// hold functions to run later and "%" for the path. The delete rows ask for "Perpass.dat" but
// expect "PerPass.dat" in the cause, even where the folder is empty and no name on disk could
// supply that spelling.
std::vector<FailureCase> failure_cases() {
    // Two records, a count the rows that read past the end depend on.
    auto master = [](TempFolder& f) { f.put("PassMast.arc", "A\r\nB\r\n"); };
    auto nothing = [](TempFolder&) {};
    return {
        {"reading a missing file", nothing,
         [](Files& f) { const OpenChannel opened = f.open_for_reading(1, "PassMast.arc"); }, "File not found",
         "%/PassMast.arc (no such file; the program needs a master file, an empty one will do). To start from the "
         "sample: install -m 600 " CORVAMEL_SOURCE_SAMPLE " %"},
        {"counting a missing file", nothing, [](Files& f) { f.count_records("PassMast.arc"); }, "File not found",
         "%/PassMast.arc (no such file; the program needs a master file, an empty one will do). To start from the "
         "sample: install -m 600 " CORVAMEL_SOURCE_SAMPLE " %"},
        {"reading a folder", [](TempFolder& f) { std::filesystem::create_directory(f / "PassMast.arc"); },
         [](Files& f) { const OpenChannel opened = f.open_for_reading(1, "PassMast.arc"); },
         "Path/File access error",
         "%/PassMast.arc (a folder, not a file)"},
        {"opening an open channel for reading", master,
         [](Files& f) {
             // The handle has a name so that it lives until the second open; an unnamed one would
             // be destroyed at the end of its own statement.
             const OpenChannel first = f.open_for_reading(1, "PassMast.arc");
             const OpenChannel second = f.open_for_reading(1, "PassMast.arc");
         },
         "File already open",
         ""},
        {"opening an open channel for writing", master,
         [](Files& f) {
             const OpenChannel first = f.open_for_reading(2, "PassMast.arc");
             // A different file on the same channel number: it is the channel that is taken, not
             // the file.
             const OpenChannel second = f.open_for_writing(2, "Selected.dat");
         },
         "File already open",
         ""},
        {"opening an open channel for appending", master,
         [](Files& f) {
             // The folder holds no PerPass.dat here, so this open also shows that appending to a
             // missing file is no failure; the expected message comes from the next line.
             const OpenChannel first = f.open_for_appending(1, "PerPass.dat");
             const OpenChannel second = f.open_for_appending(1, "PassMast.arc");
         },
         "File already open",
         ""},
        {"opening an open channel for the work file", master,
         [](Files& f) {
             // Taken ahead of the work file, as in the rewrite of the disk-full test below. Being
             // declared first, the lock is also destroyed last, after both channels.
             const FolderLock::Held lock = f.lock_data_files();
             const OpenChannel first = f.open_for_reading(1, "PassMast.arc");
             const OpenChannel second = f.open_work_file(1, "Sorted.Tmp");
         },
         "File already open",
         ""},
        {"reading a line when no byte is left", master,
         [](Files& f) {
             const OpenChannel opened = f.open_for_reading(1, "PassMast.arc");
             // The first two reads return A and B; the third finds no byte left and stops.
             for (int i = 0; i < 3; ++i) f.read_record_line(1);
         },
         "Input past end of file",
         "%/PassMast.arc (read past its last line)"},
        {"reading fields when no byte is left", master,
         [](Files& f) {
             const OpenChannel opened = f.open_for_reading(1, "PassMast.arc");
             // The two lines give one field each, so the third field asked for has nothing to
             // read.
             f.read_fields(1, 3);
         },
         "Input past end of file",
         "%/PassMast.arc (read past its last line)"},
        {"reading an empty file", [](TempFolder& f) { f.put("Selected.dat", ""); },
         [](Files& f) {
             // Opening an empty file has to succeed; the stop belongs to the first read.
             const OpenChannel opened = f.open_for_reading(1, "Selected.dat");
             f.read_record_line(1);
         },
         "Input past end of file",
         "%/Selected.dat (read past its last line)"},
        {"deleting a missing file", nothing, [](Files& f) { f.delete_file("Perpass.dat"); }, "File not found",
         "%/PerPass.dat (no such file)"},
        {"deleting a read-only file", [](TempFolder& f) { read_only(f, "PerPass.dat", "\"A\",\"B\"\r\n"); },
         [](Files& f) { f.delete_file("Perpass.dat"); }, "Path/File access error",
         "%/PerPass.dat (read-only: its owner has no write permission)"},
        {"deleting a folder", [](TempFolder& f) { std::filesystem::create_directory(f / "PerPass.dat"); },
         [](Files& f) { f.delete_file("Perpass.dat"); }, "Path/File access error",
         "%/PerPass.dat (a folder, not a file)"},
        {"writing a read-only file", [](TempFolder& f) { read_only(f, "Selected.dat", "\"A\"\r\n"); },
         [](Files& f) { const OpenChannel opened = f.open_for_writing(1, "Selected.dat"); },
         "Path/File access error",
         "%/Selected.dat (read-only: its owner has no write permission)"},
        {"appending to a read-only file", [](TempFolder& f) { read_only(f, "PassMast.arc", "A\r\n\x1a"); },
         [](Files& f) { const OpenChannel opened = f.open_for_appending(1, "PassMast.arc"); },
         "Path/File access error",
         "%/PassMast.arc (read-only: its owner has no write permission)"},
        // Only the master file is appended to through a link.
        {"appending to a personal file that is a link", [](TempFolder& f) {
             f.put("pairs", "\"A\",\"B\"\r\n");
             // The link's target is relative, so it is resolved from the folder the link lies in
             // and stays inside the temporary folder.
             std::filesystem::create_symlink("pairs", f / "PerPass.dat");
         },
         [](Files& f) { const OpenChannel opened = f.open_for_appending(1, "PerPass.dat"); },
         "Path/File access error",
         "%/PerPass.dat (a symbolic link, which is not followed for this file)"},
        {"appending to a personal file that is the master file", [](TempFolder& f) {
             f.put("PassMast.arc", "A\r\n");
             // A hard link is an ordinary file to every check for symbolic links. Both names share
             // one set of bytes, so a pair appended here would land in the master file.
             std::filesystem::create_hard_link(f / "PassMast.arc", f / "PerPass.dat");
         },
         [](Files& f) { const OpenChannel opened = f.open_for_appending(1, "PerPass.dat"); },
         "Path/File access error",
         "%/PerPass.dat (the master file under another name)"},
        {"rewriting a read-only master file", [](TempFolder& f) { read_only(f, "PassMast.arc", "B\r\nA\r\n"); },
         testing::rewrite_master_as_a_b,
         "Path/File access error",
         "%/PassMast.arc (read-only: its owner has no write permission)"},
    };
}

// Tests of this fixture are listed under Table/FileFailures, so the plain tests below can use the
// name FileFailures without two fixtures meeting in one suite.
class FileFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FileFailures, StopWithTheirMessageAndChangeNothing) {
    const FailureCase& c = GetParam();
    TempFolder folder;
    c.prepare(folder);
    // Taken before the Files object is made, so a change made by its constructor would show too.
    // Folders are left out, as they have no bytes to compare, and files that appear later are not
    // looked at.
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.is_regular_file())
            before.emplace_back(entry.path().filename().string(), folder.get(entry.path().filename().string()));

    Files files(folder.path());
    // The stop comes back as a value instead of ending the test program, so the checks below can
    // still run.
    const testing::FatalStop stop = fatal_stop([&] { c.action(files); });
    EXPECT_EQ(stop.message, c.message);
    std::string cause = c.cause;
    // A missing master file's cause holds two marks, the file's folder and the target of the
    // install command. Each search starts again from the front, so the folder's own path must hold
    // no "%".
    for (auto folder_mark = cause.find('%'); folder_mark != std::string::npos; folder_mark = cause.find('%'))
        cause.replace(folder_mark, 1, folder.path().string());
    EXPECT_EQ(stop.cause, cause);
    // Closed before the comparison, so that anything closing a channel writes is already in the
    // files when they are read.
    files.close_all_files();
    for (const auto& [name, bytes] : before) EXPECT_EQ(folder.get(name), bytes) << c.what << ": " << name;
}

INSTANTIATE_TEST_SUITE_P(Table, FileFailures, ::testing::ValuesIn(failure_cases()), testing::NamedByWhat());

// The cause as it reads for the current folder, where the program works. A
// missing master file also gets the command that copies the sample: for a
// program built in this tree (as the tests are), the tree's own.
TEST(FileFailures, TheCauseNamesTheFileAndTheSystemsReason) {
    EXPECT_EQ(file_cause("./PassMast.arc", ENOENT),
              "PassMast.arc (no such file in the current folder; the program needs a master file, an empty one "
              "will do). To start from the sample: install -m 600 " CORVAMEL_SOURCE_SAMPLE " .");
    // The master file is known in any letter case: this spelling gets the same hint, and the cause
    // repeats the name as it was given.
    EXPECT_EQ(file_cause("./passmast.ARC", ENOENT),
              "passmast.ARC (no such file in the current folder; the program needs a master file, an empty one "
              "will do). To start from the sample: install -m 600 " CORVAMEL_SOURCE_SAMPLE " .");
    // Other missing files get no install command, since the sample can only stand in for a master
    // file.
    EXPECT_EQ(file_cause("./Selected.dat", ENOENT), "Selected.dat (no such file in the current folder)");
    // For other errors the reason is the system's own text for the error number.
    EXPECT_EQ(file_cause("./PerPass.dat", EACCES), "PerPass.dat (Permission denied)");
    EXPECT_EQ(file_cause("./Sorted.Tmp", ENOSPC), "Sorted.Tmp (No space left on device)");
}

TEST(FileFailures, ReadOnlyIsTheModeEvenForRoot) {
    TempFolder folder;
    read_only(folder, "PerPass.dat", "x\r\n");
    Files files(folder.path());
    // The system would allow this delete even to an ordinary user, because removing a name needs
    // write permission on the folder and not on the file. The refusal therefore has to come from
    // the program looking at the mode.
    EXPECT_EQ(fatal_message([&] { files.delete_file("PerPass.dat"); }), "Path/File access error");
    EXPECT_TRUE(folder.has("PerPass.dat"));
    ::chmod((folder / "PerPass.dat").c_str(), 0200);  // owner may write, nobody may read: deletable
    // Only the owner's write permission counts for deleting, so a file nobody may read still goes.
    files.delete_file("PerPass.dat");
    EXPECT_FALSE(folder.has("PerPass.dat"));
}

// Runs four writers into a file size limit, one after another on the same Files object and the
// same channel. A channel left open by one of them would make the next stop with "File already
// open" instead of "Disk full".
TEST(FileFailures, DiskFullClosesTheChannelAndLeavesFilesAsTheyWere) {
    TempFolder folder;
    const std::string master = "A\r\nB\r\n";
    const std::string personal = "\"A\",\"Bank\"\r\n";
    const std::string selected = "\"A\"\r\n";
    folder.put("PassMast.arc", master);
    folder.put("PerPass.dat", personal);
    folder.put("Selected.dat", selected);
    Files files(folder.path());
    // Three times the limit set below, so a single line is enough to cross it.
    const std::string line(300000, 'x');
    // Each writer, and the file its cause names: the file being written,
    // under its own name (not the temporary file a whole write goes to).
    const std::pair<std::function<void()>, std::string> writers[] = {
        {[&] {
             const OpenChannel opened = files.open_for_appending(1, "PerPass.dat");
             files.write_quoted_fields(1, {line, "app"});
             // Closing is part of the writer, so a failure that only shows when held-back bytes
             // are written out is still caught as this writer's stop.
             files.close_file(1);
         },
         "PerPass.dat"},
        {[&] {
             const OpenChannel opened = files.open_for_appending(1, "PassMast.arc");
             files.append_line(1, line);
         },
         "PassMast.arc"},
        {[&] {
             const OpenChannel opened = files.open_for_writing(1, "Selected.dat");
             files.write_quoted_fields(1, {line});
             files.close_all_files();
         },
         "Selected.dat"},
        {[&] {
             const FolderLock::Held lock = files.lock_data_files();
             const OpenChannel opened = files.open_work_file(1, "Sorted.Tmp");
             // Many short lines instead of one long one: 20000 lines of 8 characters and a
             // two-byte line end make 200000 bytes, twice the limit.
             for (int i = 0; i < 20000; ++i) files.append_line(1, "PASSWORD");
             // The master file may only be replaced by a work file that was written whole; its
             // bytes are compared with the old ones below.
             files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc");
         },
         "Sorted.Tmp"},
    };
    {
        // The limit makes writes fail with "File too large" without filling a disk, and the
        // program must report that as "Disk full" as well. The inner block ends the limit before
        // the files are compared and opened again.
        FileSizeLimit limit(100000);
        for (const auto& [write, name] : writers) {
            const testing::FatalStop stop = fatal_stop(write);
            EXPECT_EQ(stop.message, "Disk full") << name;
            EXPECT_EQ(stop.cause, (folder / name).string() + " (File too large)");
        }
    }
    // An append cut off by the limit must leave no part of its line behind, so the files have to
    // match byte for byte.
    EXPECT_EQ(folder.get("PassMast.arc"), master);
    EXPECT_EQ(folder.get("PerPass.dat"), personal);
    EXPECT_EQ(folder.get("Selected.dat"), selected);
    // Each channel was closed by the failure: it opens again.
    const OpenChannel reopened = files.open_for_reading(1, "PassMast.arc");
    // Reading a record shows that the channel works again and did not merely accept the open.
    EXPECT_EQ(files.read_record_line(1), "A");
}

}  // namespace
}  // namespace corvamel
