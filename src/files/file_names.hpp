// The names of the data files and how a written name meets the folder.
//
// Every row of the table names one file: the form it is created under and
// the other forms the program writes it in. Names differ from each other in
// letter case only, and letter case is not significant: a name is found by
// its exact form first (for a name of the table, the first form of its row,
// so that all its written forms find the same file even when the folder
// holds several case variants), then by any folder entry that matches it
// ignoring ASCII letter case (the first such entry in byte order when there
// are several), so a file is never created beside an existing one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvamel {

bool same_name_ignoring_case(std::string_view a, std::string_view b);

// The name a missing file is created under: the first written form of the
// name's row, or the name itself when no row holds it.
std::string created_form(std::string_view name);

// The name of the folder entry that `name` finds, as it is on disk.
std::optional<std::string> find_entry(const std::filesystem::path& folder, std::string_view name);

}  // namespace corvamel
