// Every writer on a disk that is really full (a small tmpfs, mounted when
// the tests run as root): "Disk full", the channel closed, and the master,
// personal and selected-password files as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "file_test_support.hpp"
#include "files/files.hpp"

namespace corvamel {
namespace {

using testing::fatal_message;
using testing::TempFolder;

// Runs each writer of Files against a disk without a free block and checks that the stop leaves
// the three data files byte for byte the same. SmallDisk mounts its tmpfs over the temporary
// folder, so the files have to be put there after the mount and before fill() takes the rest. One
// Files object serves all the writers in turn, which also shows that a failure does not spoil the
// next operation. Without root the mount is not tried and the test is skipped.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& where) : where_(where) {
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the folder tree at once even if a file on it is still
        // open, where a plain unmount would fail as busy.
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    // Takes every free block.
    void fill() const {
        const int fd = ::open((where_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Whole blocks go first for speed, then single bytes, so that no space too small for a
        // block is left over in the filler.
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const char one = 'f';
        while (::write(fd, &one, 1) > 0) {
        }
        ::close(fd);
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

struct Writer {
    const char* what;
    std::function<void(Files&)> action;
};

TEST(DiskFull, EveryWriterStopsAndLeavesTheFilesAsTheyWere) {
    TempFolder folder;
    // Declared after folder and so destroyed before it: the mount is gone by the time the
    // temporary folder is cleaned up.
    SmallDisk disk(folder.path());
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";

    // Sizes on a page boundary: the next byte of each file needs a new block.
    const std::string master(4096, 'M');
    const std::string personal(4096, 'P');
    // One quote, 4092 letters, one quote, a carriage return and a line feed make 4096 bytes, the
    // same size as the other two files.
    const std::string selected = "\"" + std::string(4092, 'S') + "\"\r\n";
    folder.put("PassMast.arc", master);
    folder.put("PerPass.dat", personal);
    folder.put("Selected.dat", selected);
    disk.fill();

    const Writer writers[] = {
        {"appending a personal record",
         [](Files& f) {
             const OpenChannel opened = f.open_for_appending(1, "PerPass.dat");
             f.write_quoted_fields(1, {"PASS", "Application"});
             f.close_all_files();
         }},
        {"appending a password",
         [](Files& f) {
             const OpenChannel opened = f.open_for_appending(1, "PassMast.arc");
             f.append_line(1, "NEWPASS");
             f.close_file(1);
         }},
        {"writing the selection",
         [](Files& f) {
             const OpenChannel opened = f.open_for_writing(2, "Selected.dat");
             f.write_quoted_fields(2, {"NEW"});
             f.close_all_files();
         }},
        {"rewriting the master file",
         [](Files& f) {
             const FolderLock::Held lock = f.lock_data_files();
             const OpenChannel opened = f.open_work_file(2, "Passmast.tmp");
             for (int i = 0; i < 1000; ++i) f.append_line(2, "KEPT");
             f.replace_with_work_file(2, "Passmast.tmp", "PassMast.arc");
         }},
    };
    Files files(folder.path());
    for (const Writer& writer : writers) {
        // The action is judged as a whole, so the error may surface while writing, closing or
        // replacing.
        EXPECT_EQ(fatal_message([&] { writer.action(files); }), "Disk full") << writer.what;
        EXPECT_EQ(folder.get("PassMast.arc"), master) << writer.what;
        EXPECT_EQ(folder.get("PerPass.dat"), personal) << writer.what;
        EXPECT_EQ(folder.get("Selected.dat"), selected) << writer.what;
        // The failing channel was closed first: both channels open again.
        const OpenChannel first = files.open_for_reading(1, "PassMast.arc");
        const OpenChannel second = files.open_for_reading(2, "PerPass.dat");
        // Both channels must be closed again, or the next writer would stop with "File already
        // open" instead.
        files.close_all_files();
    }
    std::filesystem::remove(folder / "filler");
    // The stopped rewrite may leave its work file, which is removed here so that the listing shows
    // whether anything else stayed behind.
    std::filesystem::remove(folder / "Passmast.tmp");
    EXPECT_EQ(folder.listing(), "PassMast.arc PerPass.dat Selected.dat ");
}

}  // namespace
}  // namespace corvamel
