// Who the program is to the system: the user it runs as, whose files are
// its own, and its process.
#pragma once

#include "system/file_status.hpp"

namespace corvamel {

// The effective user id (the program never changes it).
UserId program_user();
long program_process_id();

}  // namespace corvamel
