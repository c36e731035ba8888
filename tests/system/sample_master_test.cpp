// The sample master file named in the way on of a missing master file: the
// one beside the installation the program runs from, whatever its prefix,
// else the source tree's; a path is named only where a file is.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_folder.hpp"
#include "system/sample_master.hpp"

namespace corvamel {
namespace {

using testing::TempFolder;

// An installation under `prefix` of the folder: the program, and the sample
// when `with_sample`.
std::filesystem::path install_under(const TempFolder& folder, const std::string& prefix, bool with_sample) {
    std::filesystem::create_directories(folder / (prefix + "/bin"));
    folder.put(prefix + "/bin/corvamel", "");
    if (with_sample) {
        std::filesystem::create_directories(folder / (prefix + "/share/corvamel"));
        folder.put(prefix + "/share/corvamel/PassMast.arc", "A\r\n");
    }
    return folder / (prefix + "/bin/corvamel");
}

TEST(SampleMaster, IsFoundBesideTheInstallationWhateverItsPrefix) {
    TempFolder folder;
    folder.put("source.arc", "A\r\n");
    for (const std::string prefix : {"usr", "usr/local", "staging/usr"}) {
        const auto program = install_under(folder, prefix, true);
        EXPECT_EQ(sample_master_file(program, folder / "source.arc"),
                  folder.path() / (prefix + "/share/corvamel/PassMast.arc"))
            << prefix;
    }
}

TEST(SampleMaster, ElseTheSourceTreesElseNone) {
    TempFolder folder;
    const auto program = install_under(folder, "build", false);
    folder.put("source.arc", "A\r\n");
    EXPECT_EQ(sample_master_file(program, folder / "source.arc"), folder / "source.arc");
    EXPECT_EQ(sample_master_file(program, folder / "gone.arc"), std::nullopt);
    // A folder under the sample's name is not a sample.
    std::filesystem::create_directories(folder / "build/share/corvamel/PassMast.arc");
    EXPECT_EQ(sample_master_file(program, folder / "gone.arc"), std::nullopt);
    EXPECT_EQ(sample_master_file({}, folder / "source.arc"), folder / "source.arc");
}

TEST(SampleMaster, TheCopyCommandQuotesWhatAShellWouldSplit) {
    EXPECT_EQ(sample_copy_command("/usr/share/corvamel/PassMast.arc", {}),
              "install -m 600 /usr/share/corvamel/PassMast.arc .");
    EXPECT_EQ(sample_copy_command("/home/me/my files/PassMast.arc", "work"),
              "install -m 600 '/home/me/my files/PassMast.arc' work");
    EXPECT_EQ(sample_copy_command("/opt/it's/PassMast.arc", "$HOME"),
              "install -m 600 '/opt/it'\\''s/PassMast.arc' '$HOME'");
}

}  // namespace
}  // namespace corvamel
