// The program holds passwords in the clear: no core dump of it is ever
// written, and no other process of the user may attach to it or read its
// memory (as password managers do).
#pragma once

namespace corvamel {

// RLIMIT_CORE 0 and PR_SET_DUMPABLE 0, for the rest of the process.
void keep_out_of_core_dumps();

}  // namespace corvamel
