// Bytes no one can guess, for names no one can foresee or has made before.
#pragma once

#include <cstddef>

namespace corvamel {

// Fills `bytes` from the kernel's random source. Without one (a very old
// kernel) the clock and a counter fill them instead: a name made from them
// that is taken already is tried again by its maker, so it only needs to
// differ from call to call.
void random_bytes(unsigned char* bytes, std::size_t count);

}  // namespace corvamel
