/*
 * Zeroes both the soft and the hard core size limit, then clears the process's dumpable flag.
 */
#include "system/core_dumps.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace corvamel {

void keep_out_of_core_dumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace corvamel
