// A fresh temporary folder per test, removed with everything in it at the
// end, and the byte-exact file checks made in it.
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

namespace corvamel::testing {

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvamel-test-XXXXXX").string();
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

    void put(const std::string& name, const std::string& bytes) const { write_bytes(path_ / name, bytes); }
    void put(const std::string& name, const std::string& bytes, std::filesystem::perms mode) const {
        put(name, bytes);
        std::filesystem::permissions(path_ / name, mode);
    }
    std::string get(const std::string& name) const { return read_bytes(path_ / name); }
    bool has(const std::string& name) const { return std::filesystem::exists(path_ / name); }
    // The permission bits of a file; 0 when there is none.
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

}  // namespace corvamel::testing
