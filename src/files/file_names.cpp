#include "files/file_names.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

namespace corvamel {

namespace {

struct FileNameRow {
    std::string_view first_form;                  // the form a new file is created under
    std::array<std::string_view, 2> other_forms;  // empty where there are fewer
};

constexpr std::array<FileNameRow, 8> table{{
    {"PassMast.arc", {"Passmast.arc", "PassMast.Arc"}},  // master file
    {"Selected.dat", {}},                                 // selected password
    {"PerPass.dat", {"Perpass.dat", "perpass.dat"}},      // personal file
    {"Sorted.Tmp", {}},                                   // work file of the sort
    {"Passmast.tmp", {}},                                 // work file of the clean-up
    {"Passmast.bak", {"Passmast.Bak"}},                   // master backup
    {"Passmast.Old", {"Passmast.old"}},                   // older master backup
    {"perpass.bak", {}},                                  // personal backup
}};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

std::string created_form(std::string_view name) {
    for (const FileNameRow& row : table) {
        if (same_name_ignoring_case(row.first_form, name)) return std::string(row.first_form);
        for (std::string_view other : row.other_forms)
            if (!other.empty() && same_name_ignoring_case(other, name)) return std::string(row.first_form);
    }
    return std::string(name);
}

std::optional<std::string> find_entry(const std::filesystem::path& folder, std::string_view name) {
    if (name.empty()) return std::nullopt;
    // Every written form of a data file finds the same entry, whichever form
    // the caller used: the first form of its row wins over other variants.
    const std::string exact = created_form(name);
    struct stat st;
    if (::lstat((folder / exact).c_str(), &st) == 0) return exact;
    // A name with a folder part is taken as written.
    if (exact.find('/') != std::string::npos) return std::nullopt;

    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view entry_name(entry->d_name);
        if (!same_name_ignoring_case(entry_name, name)) continue;
        if (!best || entry_name < std::string_view(*best)) best = std::string(entry_name);
    }
    return best;
}

}  // namespace corvamel
