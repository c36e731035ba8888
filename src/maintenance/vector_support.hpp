// Whether this processor runs the vector kernels of the gap sort. Asked of
// the C library, which found out at start-up, where its dynamic loader
// needs to know for itself: the compiler's own check runs a constructor of
// the run-time library at every start of the program, sort or not, and asks
// the processor again (slow in a virtual machine).
#pragma once

namespace corvamel {

bool processor_has_avx2();
// AVX-512 with the 8-bit mask operations and the shorter vectors (F, DQ, VL).
bool processor_has_avx512();

}  // namespace corvamel
