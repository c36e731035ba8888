// How system errors of the file layer become the messages of the fatal stop,
// and the small checks the program makes itself rather than leave to the
// system (so that they hold for every user, root included).
#pragma once

#include <sys/stat.h>

#include <string>

namespace corvamel {

// The message for an errno of a file operation: "Disk full" for a full disk
// or quota and a file past its size limit, "File not found",
// "Path/File access error", else "Device I/O error".
std::string file_error_message(int error_number);

// Read-only is the owner having no write bit in the mode.
inline bool is_read_only(const struct stat& status) { return (status.st_mode & S_IWUSR) == 0; }

// A write that failed inside a channel; the channel is already closed and
// has undone what it could when this is thrown. Files turns it into the
// fatal stop once the channel's slot is free.
struct WriteFailure {
    int error_number;
};

}  // namespace corvamel
