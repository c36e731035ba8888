// The screen BACKUP and RESTORE show around their copies: the routine
// loading, what is being copied, and after a pause whether it worked.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvamel {

class Console;

// `name` is "Backup" or "Restore"; `copy` makes the copies and tells whether they worked.
void run_copy_routine(Console& console, std::string_view name, std::string_view copying,
                      const std::function<bool()>& copy);

// The command line "Copy <from> <to>".
std::string copy_line(std::string_view from, std::string_view to);

}  // namespace corvamel
