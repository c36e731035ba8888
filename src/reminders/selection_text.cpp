/*
 * Reads the selection file through to its end, each record replacing the one before, and
 * separately cuts one character off each end of a text.
 */
#include "reminders/selection_text.hpp"

#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "reminders/needed_files.hpp"

namespace corvamel {

std::string read_selection_text(Files& files) {
    std::string last;
    {
        const OpenChannel selection = open_needed_file(files, 1, data_file::selection, no_selection_way_on);
        while (!selection.end_of_file()) last = selection.read_record_line();
    }
    return trim(last);
}

std::string without_quotes(std::string_view selection_text) {
    // Without this, size() - 2 would wrap around; five characters give substr(1, 3), two give an
    // empty string.
    if (selection_text.size() < 2) return std::string(selection_text);
    return std::string(selection_text.substr(1, selection_text.size() - 2));
}

}  // namespace corvamel
