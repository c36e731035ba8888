// BACKUP and RESTORE: the screens, and how the three generations of the
// master file move, including copies that fail.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/run_program.hpp"
#include "maintenance/backup_master_file.hpp"
#include "maintenance/restore_master_file.hpp"
#include "support/console_session.hpp"
#include "support/screen_lines.hpp"

namespace corvamel {
namespace {

namespace fs = std::filesystem;

using testing::lines_of;

// Runs the BACKUP and RESTORE routines in a throwaway folder on a scripted console, then compares
// the three file generations and the rows of the recorded screens. A backup copies Passmast.bak to
// Passmast.Old and then the master file to Passmast.bak; a restore copies Passmast.bak to the
// master file and then Passmast.Old to Passmast.bak. The reverse order would overwrite
// Passmast.bak before it was copied. If the copy into or out of Passmast.Old finds no source, the
// routine can still complete, while a target that can't be written stops it. Shell commands and a
// small mounted disk provoke such failures.
bool run_quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class BackupRestoreTest : public ::testing::Test, protected testing::ConsoleSession {
protected:
    // Clears COMSPEC so that a value from the caller's environment cannot affect a test.
    void SetUp() override { unsetenv("COMSPEC"); }
    // An immutable file can't be deleted even by root, so the flags come off here, before the
    // folder is destroyed with the fixture.
    void TearDown() override {
        for (const std::string& name : immutable_) run_quietly("chattr -i '" + (folder / name).string() + "'");
    }

    void write_file(const std::string& name, const std::string& bytes) {
        folder.put(name, bytes, fs::perms::owner_read | fs::perms::owner_write);
    }
    std::string contents(const std::string& name) const { return folder.has(name) ? folder.get(name) : "<missing>"; }
    // Master file, first and second backup, as they are on disk.
    std::vector<std::string> generations() const {
        // The spellings are those on disk; messages can differ, as a restore reports PassMast.arc
        // as Passmast.arc.
        return {contents("PassMast.arc"), contents("Passmast.bak"), contents("Passmast.Old")};
    }
    // Permission bits would not stop root, but the immutable flag does. Returns false where chattr
    // is missing or not permitted; a flagged name is recorded for TearDown.
    bool make_immutable(const std::string& name) {
        if (!run_quietly("chattr +i '" + (folder / name).string() + "'")) return false;
        immutable_.push_back(name);
        return true;
    }

    std::vector<std::string> last_screen() const { return lines_of(backend.screens().back()); }
    void backup() { backup_master_file(console, files, commands); }
    void restore() { restore_master_file(console, files, commands); }

    std::vector<std::string> immutable_;
};

TEST_F(BackupRestoreTest, TheFirstBackupReportsTheMissingBackupAndCompletes) {
    write_file("PassMast.arc", "ALPHA\r\nBETA\r\n");
    backup();

    ASSERT_EQ(backend.screens().size(), 3u);
    const std::vector<std::string> loading = lines_of(backend.screens()[0]);
    EXPECT_EQ(loading[20], " Loading Backup Routines");
    EXPECT_EQ(loading[21], "");
    // The copies' messages stay under the completion text; each line end on
    // row 24 scrolls the text area.
    const std::vector<std::string> expected = {
        " Loading Backup Routines",
        " Backing Up Files to Passmast.bak",
        "File not found - Passmast.bak",
        "        0 file(s) copied.",
        "        1 file(s) copied.",
        " Backup Complete",
        "",
    };
    // Rows count from zero, so indexes 17 to 23 are screen rows 18 to 24, the last of them empty.
    const std::vector<std::string> shown = last_screen();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 17, shown.begin() + 24), expected);
    // One screen earlier the second copy's message stands at index 22; the completion line then
    // pushes it up to 21.
    EXPECT_EQ(lines_of(backend.screens()[1])[22], "        1 file(s) copied.");
    EXPECT_EQ(lines_of(backend.screens()[1])[23], "");

    EXPECT_EQ(generations(), (std::vector<std::string>{"ALPHA\r\nBETA\r\n", "ALPHA\r\nBETA\r\n", "<missing>"}));
    // 18 + 36 + 36 timer ticks of pauses.
    EXPECT_NEAR(backend.monotonic_seconds(), 90 / 18.2065, 0.01);
}

TEST_F(BackupRestoreTest, BackupsMoveTheGenerationsForwardAndARestoreBringsTheBackupBack) {
    write_file("PassMast.arc", "FIRST\r\n");
    backup();
    write_file("PassMast.arc", "SECOND\r\n");
    backup();
    EXPECT_EQ(generations(), (std::vector<std::string>{"SECOND\r\n", "SECOND\r\n", "FIRST\r\n"}));
    EXPECT_EQ(last_screen()[22], " Backup Complete");

    // This edit is in no backup, so the restore discards it for good.
    write_file("PassMast.arc", "EDITED SINCE\r\n");
    restore();
    // SECOND came from Passmast.bak, which then took FIRST from Passmast.Old; the oldest file is
    // read and not changed.
    EXPECT_EQ(generations(), (std::vector<std::string>{"SECOND\r\n", "FIRST\r\n", "FIRST\r\n"}));
    const std::vector<std::string> expected = {
        " Loading Restore Routines",
        " Restoring Files From Passmast.bak",
        "        1 file(s) copied.",
        "        1 file(s) copied.",
        " Restore Complete",
        "",
    };
    const std::vector<std::string> shown = last_screen();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 18, shown.begin() + 24), expected);
}

// The first restore leaves OLDER in both backups, so the second copies OLDER over NEWER in the
// master file and no generation keeps the other contents.
TEST_F(BackupRestoreTest, TwoRestoresInARowLeaveTheOlderBackupEverywhere) {
    write_file("PassMast.arc", "CURRENT\r\n");
    write_file("Passmast.bak", "NEWER\r\n");
    write_file("Passmast.Old", "OLDER\r\n");
    restore();
    EXPECT_EQ(generations(), (std::vector<std::string>{"NEWER\r\n", "OLDER\r\n", "OLDER\r\n"}));
    restore();
    EXPECT_EQ(generations(), (std::vector<std::string>{"OLDER\r\n", "OLDER\r\n", "OLDER\r\n"}));
}

TEST_F(BackupRestoreTest, ARestoreWithoutABackupFailsAndTouchesNothing) {
    write_file("PassMast.arc", "CURRENT\r\n");
    write_file("Passmast.Old", "OLDER\r\n");
    restore();
    EXPECT_EQ(generations(), (std::vector<std::string>{"CURRENT\r\n", "<missing>", "OLDER\r\n"}));
    // The second copy is not run: its message is missing.
    const std::vector<std::string> expected = {
        " Loading Restore Routines",
        " Restoring Files From Passmast.bak",
        "File not found - Passmast.bak",
        "        0 file(s) copied.",
        " Restore Failed",
        "",
    };
    const std::vector<std::string> shown = last_screen();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 18, shown.begin() + 24), expected);
}

// The missing Passmast.Old fails just the second copy; the master file already has its content by
// then, so the restore counts as complete and Passmast.bak stays.
TEST_F(BackupRestoreTest, ARestoreAfterASingleBackupRestoresTheMasterFile) {
    write_file("PassMast.arc", "CURRENT\r\n");
    write_file("Passmast.bak", "BACKED UP\r\n");
    restore();
    EXPECT_EQ(generations(), (std::vector<std::string>{"BACKED UP\r\n", "BACKED UP\r\n", "<missing>"}));
    const std::vector<std::string> shown = last_screen();
    EXPECT_EQ(shown[20], "File not found - Passmast.old");
    EXPECT_EQ(shown[22], " Restore Complete");
}

// The failed backup still changes a file: the first copy puts NEWER into Passmast.Old before the
// second finds no master file.
TEST_F(BackupRestoreTest, ABackupWithoutAMasterFileFails) {
    write_file("Passmast.bak", "NEWER\r\n");
    backup();
    EXPECT_EQ(generations(), (std::vector<std::string>{"<missing>", "NEWER\r\n", "NEWER\r\n"}));
    EXPECT_EQ(last_screen()[22], " Backup Failed");
}

TEST_F(BackupRestoreTest, ACopyThatCannotReplaceItsTargetStopsTheSequence) {
    write_file("PassMast.arc", "CURRENT\r\n");
    write_file("Passmast.bak", "NEWER\r\n");
    write_file("Passmast.Old", "OLDER\r\n");
    if (!make_immutable("Passmast.Old")) GTEST_SKIP() << "chattr +i is not available here";
    const std::vector<std::string> before = generations();

    backup();
    // The newer backup was not overwritten, as the older one could not take it.
    EXPECT_EQ(generations(), before);
    std::vector<std::string> shown = last_screen();
    EXPECT_EQ(shown[20], "Access denied - Passmast.Old");
    EXPECT_EQ(shown[21], "        0 file(s) copied.");
    EXPECT_EQ(shown[22], " Backup Failed");

    // Clears the older backup so that the master file is the one protected target in the restore.
    // The name stays in immutable_, where clearing it again does no harm.
    run_quietly("chattr -i '" + (folder / "Passmast.Old").string() + "'");
    ASSERT_TRUE(make_immutable("PassMast.arc"));
    restore();
    EXPECT_EQ(generations(), before);
    shown = last_screen();
    EXPECT_EQ(shown[20], "Access denied - Passmast.arc");
    EXPECT_EQ(shown[22], " Restore Failed");
}

TEST_F(BackupRestoreTest, AFullDiskStopsTheSequence) {
    const fs::path disk = folder / "disk";
    fs::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs";
    // Unmounts when the test is left, before the fixture removes the folder. Declared ahead of the
    // stream and Files objects below, it is destroyed after them, so their open files don't keep
    // the disk busy.
    struct Unmount {
        fs::path path;
        ~Unmount() { umount(path.c_str()); }
    } unmount{disk};

    // Two generations of 28 KiB fit; a third does not.
    const std::string master(28 * 1024, 'M');
    // Two files take 56 of the 64 KiB, so the copy to Passmast.Old has at most 8 KiB left for 28.
    const std::string newer(28 * 1024, 'N');
    {
        std::ofstream(disk / "PassMast.arc", std::ios::binary) << master;
        std::ofstream(disk / "Passmast.bak", std::ios::binary) << newer;
    }
    // The fixture's files and commands work on the outer folder, so the disk gets its own pair;
    // the console is shared, which lets last_screen() work.
    Files disk_files(disk);
    CommandInterpreter disk_commands(console, disk_files);
    backup_master_file(console, disk_files, disk_commands);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PassMast.arc", "Passmast.bak"}));  // no half copy left
    // The unchanged bytes show that the second copy did not run; it would have filled this file
    // with M.
    std::ifstream in(disk / "Passmast.bak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), newer);
    const std::vector<std::string> shown = last_screen();
    EXPECT_EQ(shown[20], "Insufficient disk space");
    EXPECT_EQ(shown[22], " Backup Failed");
}

// The soft keys F2 and F3 type BACKUP and RESTORE at the main menu.
TEST_F(BackupRestoreTest, SoftKeysAtTheMainMenuStartBackupAndRestore) {
    write_file("PassMast.arc", "MASTER\r\n");
    write_file("Passmast.Old", "OLDER\r\n");
    ScriptedBackend menu_backend;
    menu_backend.type_at(10, "<f2>");
    menu_backend.type_at(30, "<f3>");
    menu_backend.type_at(50, "7<enter>y");
    RunSettings settings;
    settings.folder = folder.path();
    settings.report_to_stderr = false;
    EXPECT_EQ(run_program(menu_backend, settings), 0);

    bool backed_up = false;
    bool restored = false;
    for (const std::string& screen : menu_backend.screens()) {
        const std::vector<std::string> rows = lines_of(screen);
        if (rows[22] == " Backup Complete") backed_up = true;
        // A completed restore counts only if a completed backup was seen before it.
        if (rows[22] == " Restore Complete") restored = backed_up;
        // The key line stays as the main menu left it.
        if (rows[22] == " Backup Complete" || rows[22] == " Restore Complete") {
            // Labels are eight columns wide, so 16 characters cover the first two keys.
            EXPECT_EQ(rows[24].substr(0, 16), "1       2Backup ");
        }
    }
    EXPECT_TRUE(backed_up);
    EXPECT_TRUE(restored);
    // Backup: .bak = MASTER, .Old = (none before: copy failed, so OLDER stays);
    // restore: master = MASTER, .bak = OLDER.
    EXPECT_EQ(generations(), (std::vector<std::string>{"MASTER\r\n", "OLDER\r\n", "OLDER\r\n"}));
}

}  // namespace
}  // namespace corvamel
