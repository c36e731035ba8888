// A temporary folder per test, and small helpers for byte-exact file checks.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/fatal.hpp"

namespace corvamel::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvamel-files-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool has(const std::string& name) const { return std::filesystem::exists(path_ / name); }
    unsigned mode_of(const std::string& name) const {
        struct stat st;
        if (::stat((path_ / name).c_str(), &st) != 0) return 0;
        return st.st_mode & 07777;
    }
    // The names in the folder, sorted, for checks that nothing was left beside a file.
    std::string listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string text;
        for (const auto& name : names) text += name + " ";
        return text;
    }

private:
    std::filesystem::path path_;
};

// The message of the fatal stop that `action` ends in, or "(no stop)".
template <class Action>
std::string fatal_message(Action action) {
    try {
        action();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "(no stop)";
}

}  // namespace corvamel::testing
