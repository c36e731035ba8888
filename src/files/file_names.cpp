/*
 * Maps names typed in any case to the program's data files and to the entries that really exist in
 * a folder. data_file_named is the base: created_form takes its spelling from it,
 * is_temporary_file_name checks the name inside a temporary one with it, and find_entry tries that
 * spelling before it reads the folder.
 */
#include "files/file_names.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <memory>

namespace corvamel {

namespace {

constexpr std::array data_files{
    data_file::master,        data_file::selection,    data_file::personal,      data_file::sort_work,
    data_file::clean_work,    data_file::master_backup, data_file::older_backup, data_file::personal_backup,
};

// The copy lines may differ from the real names in case only; a spelling that strays further stops
// the build.
static_assert(same_name_ignoring_case(data_file::in_copy_lines::master, data_file::master));
static_assert(same_name_ignoring_case(data_file::in_copy_lines::master_backup, data_file::master_backup));
static_assert(same_name_ignoring_case(data_file::in_copy_lines::older_backup, data_file::older_backup));
static_assert(same_name_ignoring_case(data_file::in_copy_lines::personal, data_file::personal));

}  // namespace

std::optional<std::string_view> data_file_named(std::string_view name) {
    for (std::string_view data_file_name : data_files)
        if (same_name_ignoring_case(data_file_name, name)) return data_file_name;
    return std::nullopt;
}

std::string created_form(std::string_view name) { return std::string(data_file_named(name).value_or(name)); }

bool is_temporary_file_name(std::string_view name) {
    // mkostemp's six letters and digits behind the name and a dot.
    constexpr std::size_t random_part = 6;
    // At least nine characters: two dots, one of a name and the six. This also keeps `inner` below
    // from being empty. ".PassMast.arc.a1B2c3" splits into "PassMast.arc." and "a1B2c3".
    if (name.size() < 2 + random_part + 1 || name.front() != '.') return false;
    const std::string_view random = name.substr(name.size() - random_part);
    const bool random_like = std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    const std::string_view inner = name.substr(1, name.size() - 1 - random_part);
    return random_like && inner.back() == '.' && data_file_named(inner.substr(0, inner.size() - 1)).has_value();
}

std::optional<std::string> find_entry(const std::filesystem::path& folder, std::string_view name) {
    if (name.empty()) return std::nullopt;
    // Every form of a data file's name finds the same entry, whichever form
    // the caller used: the name itself wins over other case variants.
    const std::string exact = created_form(name);
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as an entry.
    if (::lstat((folder / exact).c_str(), &st) == 0) return exact;
    // A name with a folder part is taken as written.
    if (exact.find('/') != std::string::npos) return std::nullopt;

    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view entry_name(entry->d_name);
        if (!same_name_ignoring_case(entry_name, name)) continue;
        // readdir gives no fixed order, so the smallest name in byte order wins: "PASSMAST.ARC"
        // before "PassMast.ARC", whatever the folder lists first.
        if (!best || entry_name < std::string_view(*best)) best = std::string(entry_name);
    }
    return best;
}

}  // namespace corvamel
