#include "reminders/needed_files.hpp"

#include "core/fatal.hpp"
#include "files/files.hpp"

namespace corvamel {

OpenChannel open_needed_file(Files& files, int channel, std::string_view name, std::string_view way_on) {
    try {
        return files.open_for_reading(channel, name);
    } catch (FatalError& error) {
        // Only for the file's absence: a file that is there and cannot be
        // read has a cause of its own to mend.
        if (!files.exists(name)) error.add_way_on(way_on);
        throw;
    }
}

}  // namespace corvamel
