// The names of the data files and how a written name meets the folder.
//
// Each data file has one name, the form it is created under. Letter case is
// not significant: a name is found by its exact form first (for any form of
// a data file's name, the name itself, so that all its forms find the same
// file even when the folder holds several case variants), then by any
// folder entry that matches it ignoring ASCII letter case (the first such
// entry in byte order when there are several), so a file is never created
// beside an existing one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/ascii_case.hpp"

namespace corvamel {

namespace data_file {

inline constexpr std::string_view master = "PassMast.arc";
inline constexpr std::string_view selection = "Selected.dat";
inline constexpr std::string_view personal = "PerPass.dat";
inline constexpr std::string_view sort_work = "Sorted.Tmp";
inline constexpr std::string_view clean_work = "Passmast.tmp";
inline constexpr std::string_view master_backup = "Passmast.bak";
inline constexpr std::string_view older_backup = "Passmast.Old";
inline constexpr std::string_view personal_backup = "perpass.bak";

// The forms the copy command lines of BACKUP, RESTORE and the deletion of
// the personal file write where they differ from the names above (in letter
// case only): a copy's messages show a name as its line wrote it
// ("File not found - Passmast.old").
namespace in_copy_lines {
inline constexpr std::string_view master = "Passmast.arc";
inline constexpr std::string_view master_backup = "Passmast.Bak";
inline constexpr std::string_view older_backup = "Passmast.old";
inline constexpr std::string_view personal = "perpass.dat";
}  // namespace in_copy_lines

}  // namespace data_file

constexpr bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    return equal_ignoring_ascii_case(a, b);
}

// The data file's name when `name` is one of its forms.
std::optional<std::string_view> data_file_named(std::string_view name);

// The name a missing file is created under: the data file's name when
// `name` is one of its forms, else `name` itself.
std::string created_form(std::string_view name);

// The hidden temporary file of a whole-file write of the file `name`
// (files/atomic_replace.hpp): ".<name>.corvamel-<process id>.<random part>",
// the random part temporary_random_letters letters and digits. The program's
// name and its maker's process id in it make a shape of this program's own:
// rsync, editors and sync tools make ".<name>.<six letters>" and the like,
// and such files are never taken for the program's.
inline constexpr std::size_t temporary_random_letters = 6;
std::string temporary_file_name(std::string_view name, long process, std::string_view random_part);
bool is_temporary_file_name(std::string_view name);

// The name of the folder entry that `name` finds, as it is on disk.
std::optional<std::string> find_entry(const std::filesystem::path& folder, std::string_view name);

}  // namespace corvamel
