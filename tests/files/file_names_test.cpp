// Names are found whatever their letter case; created files get the first
// written form of their row; replaced and renamed files keep or take the
// right name, and no file is ever created beside an existing one.
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

// The lookup ignores letter case and returns the spelling held in the table's row. That spelling
// follows no common rule (PassMast.arc but Passmast.bak, PerPass.dat but perpass.bak), so it
// cannot be worked out from the argument.
TEST(FileNames, TableGivesTheFirstWrittenForm) {
    EXPECT_EQ(created_form("Passmast.arc"), "PassMast.arc");
    EXPECT_EQ(created_form("PASSMAST.ARC"), "PassMast.arc");
    EXPECT_EQ(created_form("perpass.dat"), "PerPass.dat");
    EXPECT_EQ(created_form("Passmast.Bak"), "Passmast.bak");
    EXPECT_EQ(created_form("passmast.old"), "Passmast.Old");
    EXPECT_EQ(created_form("PERPASS.BAK"), "perpass.bak");
    EXPECT_EQ(created_form("sorted.tmp"), "Sorted.Tmp");
    // A name with no row comes back unchanged.
    EXPECT_EQ(created_form("Other.txt"), "Other.txt");
}

// The hidden temporary files of this program have a shape of their own;
// those of rsync, editors and sync tools (the shape the program's once had)
// are never taken for them.
TEST(FileNames, TemporaryFilesHaveAShapeNoOtherToolMakes) {
    EXPECT_EQ(temporary_file_name("Selected.dat", 4242, "Ab3dE9"), ".Selected.dat.corvamel-4242.Ab3dE9");
    // The number may have one to ten digits, and the ending is exactly six letters or digits.
    for (const char* ours : {".Selected.dat.corvamel-4242.Ab3dE9", ".PassMast.arc.corvamel-1.000000",
                             ".master.txt.corvamel-4194304.zzzzzz", ".x.corvamel-1234567890.AAAAAA"})
        EXPECT_TRUE(is_temporary_file_name(ours)) << ours;
    // Near misses matter because taking the folder's lock deletes stale files of this shape. The
    // later names each spoil one part: no number, a letter in it, eleven digits, an ending of five
    // or seven characters or with a dash, no name before the marker, no leading dot, a capital in
    // the marker.
    for (const char* theirs :
         {".PassMast.arc.lb3pRN", ".perpass.bak.before", ".Selected.dat.2024v1", ".PassMast.arc.backup",
          ".Selected.dat.corvamel.abcdef", ".Selected.dat.corvamel-.abcdef", ".Selected.dat.corvamel-12a.abcdef",
          ".Selected.dat.corvamel-12.abcde", ".Selected.dat.corvamel-12.abcdefg", ".Selected.dat.corvamel-12.ab-def",
          ".corvamel-12.abcdef", "..corvamel-12.abcdef", "Selected.dat.corvamel-12.abcdef",
          ".Selected.dat.Corvamel-12.abcdef", ".x.corvamel-12345678901.abcdef"})
        EXPECT_FALSE(is_temporary_file_name(theirs)) << theirs;
}

// The file on disk has a spelling that none of the names asked for uses, so an exact match can
// never pass this test.
TEST(FileNames, MasterFileIsFoundByEveryWrittenForm) {
    TempFolder folder;
    folder.put("passmast.ARC", "ONE\r\nTWO\r\n");
    Files files(folder.path());
    for (const char* name : {"PassMast.arc", "Passmast.arc", "PassMast.Arc"}) {
        EXPECT_TRUE(files.exists(name)) << name;
        EXPECT_EQ(files.count_records(name), 2) << name;
        const OpenChannel file = files.open_for_reading(1, name);
        EXPECT_EQ(files.read_record_line(1), "ONE") << name;
        files.close_all_files();
        EXPECT_EQ(files.resolve(name), folder / "passmast.ARC") << name;
    }
    const OpenChannel master = files.open_for_appending(1, "PassMast.arc");
    files.append_line(1, "THREE");
    // The channel's guard is still in scope here, so the file is closed explicitly before its
    // bytes are compared.
    files.close_all_files();
    EXPECT_EQ(folder.get("passmast.ARC"), "ONE\r\nTWO\r\nTHREE\r\n");
    // A single entry proves that the append did not create a PassMast.arc beside the file.
    EXPECT_EQ(folder.listing(), "passmast.ARC ");
}

TEST(FileNames, MissingFilesAreCreatedUnderTheFirstForm) {
    TempFolder folder;
    Files files(folder.path());
    EXPECT_FALSE(files.exists("perpass.dat"));
    const OpenChannel personal = files.open_for_appending(1, "perpass.dat");
    files.write_quoted_fields(1, {"P", "A"});
    // Nothing is written to this channel, yet the file must still appear in the listing.
    const OpenChannel selection = files.open_for_writing(2, "Selected.dat");
    files.close_all_files();
    EXPECT_EQ(folder.listing(), "PerPass.dat Selected.dat ");
    EXPECT_EQ(folder.get("PerPass.dat"), "\"P\",\"A\"\r\n");
}

TEST(FileNames, ReplacedAndRewrittenFilesKeepTheirName) {
    TempFolder folder;
    folder.put("passmast.ARC", "B\r\nA\r\n");
    folder.put("SELECTED.DAT", "\"OLD\"\r\n");
    Files files(folder.path());
    // The table would create this name as Selected.dat; the existing SELECTED.DAT has to win over
    // that.
    const OpenChannel selection = files.open_for_writing(1, "Selected.dat");
    files.write_quoted_fields(1, {"NEW"});
    files.close_all_files();

    // The helper opens channel 1 again, which the close above has ended. Its work file must be
    // gone afterwards, and the master must keep its odd spelling.
    testing::rewrite_master_as_a_b(files);
    EXPECT_EQ(folder.listing(), "SELECTED.DAT passmast.ARC ");
    EXPECT_EQ(folder.get("passmast.ARC"), "A\r\nB\r\n");
    EXPECT_EQ(folder.get("SELECTED.DAT"), "\"NEW\"\r\n");
}

TEST(FileNames, AmongCaseVariantsTheFirstFormWinsElseTheFirstInByteOrder) {
    TempFolder folder;
    folder.put("passmast.arc", "lower\r\n");
    folder.put("PASSMAST.ARC", "upper\r\n");
    Files files(folder.path());
    // Capitals sort before small letters in byte order ('P' is 0x50, 'p' is 0x70), so PASSMAST.ARC
    // wins even when passmast.arc is asked for and exists.
    for (const char* form : {"passmast.arc", "PASSMAST.ARC", "PassMast.arc", "Passmast.arc", "PassMast.Arc"})
        EXPECT_EQ(files.resolve(form), folder / "PASSMAST.ARC") << form;
    const OpenChannel master = files.open_for_reading(1, "PassMast.arc");
    EXPECT_EQ(files.read_record_line(1), "upper");
    files.close_all_files();

    // With the first form present, every written form finds it: the add
    // ("PassMast.arc"), the listing ("Passmast.arc") and the search's scan
    // ("PassMast.Arc") all see one file.
    folder.put("PassMast.arc", "first\r\n");
    // PASSMAST.ARC is still first in byte order, so the new answer shows that the first form
    // outranks it. The same Files object must notice files added after its earlier lookups.
    folder.put("Passmast.arc", "other\r\n");
    for (const char* form : {"passmast.arc", "PASSMAST.ARC", "PassMast.arc", "Passmast.arc", "PassMast.Arc"})
        EXPECT_EQ(files.resolve(form), folder / "PassMast.arc") << form;
}

TEST(FileNames, ANameOutsideTheTableFindsItsExactFormFirst) {
    TempFolder folder;
    folder.put("notes.txt", "lower\r\n");
    folder.put("NOTES.TXT", "upper\r\n");
    Files files(folder.path());
    EXPECT_EQ(files.resolve("notes.txt"), folder / "notes.txt");
    EXPECT_EQ(files.resolve("NOTES.TXT"), folder / "NOTES.TXT");
    // With no exact match, byte order decides here too.
    EXPECT_EQ(files.resolve("Notes.txt"), folder / "NOTES.TXT");
}

// The spelling asked for matches neither the disk nor the table, and the unrelated file must
// survive.
TEST(FileNames, DeleteFindsAnyForm) {
    TempFolder folder;
    folder.put("sorted.tmp", "A\r\n");
    folder.put("PERPASS.DAT", "x\r\n");
    Files files(folder.path());
    files.delete_file("Perpass.dat");
    EXPECT_EQ(folder.listing(), "sorted.tmp ");
}

}  // namespace
}  // namespace corvamel
