// What this processor runs beyond the x86-64 every build assumes, for the
// fast paths that have a form with wider vectors. Asked of the C library,
// which found out at start-up, where its dynamic loader needs to know for
// itself: the compiler's own check runs a constructor of the run-time
// library at every start of the program, whether a fast path runs or not,
// and asks the processor again (slow in a virtual machine). All false on
// other processors.
#pragma once

namespace corvamel {

bool processor_has_ssse3();
bool processor_has_avx2();
// AVX-512 with the 8-bit mask operations and the shorter vectors (F, DQ, VL).
bool processor_has_avx512();

}  // namespace corvamel
