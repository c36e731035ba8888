// Where the benchmarks find their fixtures, and a scratch folder holding a
// copy of one as the master file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvamel::bench {

// bench/fixtures/<name>, or $CORVAMEL_BENCH_FIXTURES/<name>. Empty when the
// file is missing (the caller skips with a note to make the fixtures).
std::filesystem::path fixture(std::string_view name);

// The text a benchmark skips with when its fixture is missing.
std::string missing_fixture(std::string_view name);

// A fresh folder under the system's temporary folder, removed on
// destruction; optionally with a fixture copied in as "PassMast.arc".
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Copies `source` over "PassMast.arc" in the folder.
    void put_master(const std::filesystem::path& source) const;

private:
    std::filesystem::path path_;
};

}  // namespace corvamel::bench
