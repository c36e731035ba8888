/*
 * Keeps the effective user id from the first call; the process id is asked for each time.
 */
#include "system/program_identity.hpp"

#include <unistd.h>

namespace corvamel {

UserId program_user() {
    static const UserId user = ::geteuid();
    return user;
}

long program_process_id() { return ::getpid(); }

}  // namespace corvamel
