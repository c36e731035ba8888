// The rewrite of the master file through a work file: a left-over work
// file is emptied, the master file keeps its name and mode, and it is
// replaced in one step.
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.hpp"
#include "files/files.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

TEST(MasterRewrite, LeftOverWorkFileIsEmptiedFirst) {
    TempFolder folder;
    folder.put("PassMast.arc", "b\r\na\r\n");
    folder.put("Sorted.Tmp", "STALE1\r\nSTALE2\r\n");
    Files files(folder.path());
    files.open_work_file(1, "Sorted.Tmp");
    files.append_line(1, "A");
    files.append_line(1, "B");
    files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc");
    EXPECT_EQ(folder.get("PassMast.arc"), "A\r\nB\r\n");
    EXPECT_EQ(folder.listing(), "PassMast.arc ");
}

TEST(MasterRewrite, KeepsTheModeOfTheMasterFile) {
    TempFolder folder;
    folder.put("Passmast.arc", "x\r\n");
    ::chmod((folder / "Passmast.arc").c_str(), 0640);
    Files files(folder.path());
    files.open_work_file(2, "Passmast.tmp");
    EXPECT_EQ(folder.mode_of("Passmast.tmp"), 0600u);
    files.append_line(2, "X");
    files.replace_with_work_file(2, "Passmast.tmp", "PassMast.arc");
    EXPECT_EQ(folder.mode_of("Passmast.arc"), 0640u);
    EXPECT_EQ(folder.listing(), "Passmast.arc ");
}

TEST(MasterRewrite, WorkFileClosedBeforeTheReplaceIsUsedAsItIs) {
    TempFolder folder;
    folder.put("PassMast.arc", "x\r\n");
    Files files(folder.path());
    files.open_work_file(2, "Passmast.tmp");
    files.append_line(2, "KEPT");
    files.close_all_files();
    files.replace_with_work_file(2, "Passmast.tmp", "PassMast.arc");
    EXPECT_EQ(folder.get("PassMast.arc"), "KEPT\r\n");
}

TEST(MasterRewrite, ReadOnlyMasterStopsBeforeItIsReplaced) {
    TempFolder folder;
    folder.put("PassMast.arc", "b\r\na\r\n");
    ::chmod((folder / "PassMast.arc").c_str(), 0444);
    Files files(folder.path());
    files.open_work_file(1, "Sorted.Tmp");
    files.append_line(1, "A");
    EXPECT_EQ(testing::fatal_message([&] { files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc"); }),
              "Path/File access error");
    EXPECT_EQ(folder.get("PassMast.arc"), "b\r\na\r\n");
    EXPECT_EQ(folder.mode_of("PassMast.arc"), 0444u);
}

TEST(MasterRewrite, MissingMasterStopsWithFileNotFound) {
    TempFolder folder;
    Files files(folder.path());
    files.open_work_file(1, "Sorted.Tmp");
    files.append_line(1, "A");
    EXPECT_EQ(testing::fatal_message([&] { files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc"); }),
              "File not found");
    EXPECT_FALSE(folder.has("PassMast.arc"));
}

}  // namespace
}  // namespace corvamel
