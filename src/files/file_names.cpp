#include "files/file_names.hpp"

#include <array>
#include <string>

#include "system/file_status.hpp"
#include "system/file_system.hpp"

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

namespace {

constexpr std::string_view maker_mark = ".corvamel-";

bool letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string temporary_file_name(std::string_view name, long process, std::string_view random_part) {
    std::string temporary = ".";
    temporary += name;
    temporary += maker_mark;
    temporary += std::to_string(process);
    temporary += '.';
    temporary += random_part;
    return temporary;
}

bool is_temporary_file_name(std::string_view name) {
    // From the end: the random part, a dot, the digits of the process, the mark.
    if (name.size() < 1 + 1 + maker_mark.size() + 1 + 1 + temporary_random_letters || name.front() != '.')
        return false;
    const std::string_view random = name.substr(name.size() - temporary_random_letters);
    if (!std::all_of(random.begin(), random.end(), letter_or_digit)) return false;
    std::string_view rest = name.substr(0, name.size() - temporary_random_letters);
    if (rest.back() != '.') return false;
    rest.remove_suffix(1);
    std::size_t digits = 0;
    while (digits < rest.size() && digit(rest[rest.size() - 1 - digits])) ++digits;
    if (digits == 0 || digits > 10) return false;
    rest.remove_suffix(digits);
    // Something in front of the mark: the name of the file it was to replace.
    return rest.size() > 1 + maker_mark.size() && rest.ends_with(maker_mark);
}

std::optional<std::string> find_entry(const std::filesystem::path& folder, std::string_view name) {
    if (name.empty()) return std::nullopt;
    // Every form of a data file's name finds the same entry, whichever form
    // the caller used: the name itself wins over other case variants.
    const std::string exact = created_form(name);
    if (link_status_at(folder / exact)) return exact;
    // A name with a folder part is taken as written.
    if (exact.find('/') != std::string::npos) return std::nullopt;

    std::optional<std::string> best;
    list_folder(folder, [&](const char* entry) {
        const std::string_view entry_name(entry);
        if (!same_name_ignoring_case(entry_name, name)) return;
        if (!best || entry_name < std::string_view(*best)) best = std::string(entry_name);
    });
    return best;
}

}  // namespace corvamel
