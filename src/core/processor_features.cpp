#include "core/processor_features.hpp"

// The C library's header is written in C (its inline functions return
// _Bool), which g++ takes in C++ and clang does not: a clang build (the
// fuzz targets) asks the compiler instead.
#if defined(__x86_64__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#define CORVAMEL_CPU_FEATURES_FROM_LIBC 1
#include <sys/platform/x86.h>
#endif

namespace corvamel {

#if defined(CORVAMEL_CPU_FEATURES_FROM_LIBC)
bool processor_has_ssse3() { return CPU_FEATURE_ACTIVE(SSSE3); }
bool processor_has_avx2() { return CPU_FEATURE_ACTIVE(AVX2); }
bool processor_has_avx512() {
    return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512DQ) && CPU_FEATURE_ACTIVE(AVX512VL);
}
#elif defined(__x86_64__)
// An older C library, or clang: the compiler's check, constructor and all.
bool processor_has_ssse3() { return __builtin_cpu_supports("ssse3"); }
bool processor_has_avx2() { return __builtin_cpu_supports("avx2"); }
bool processor_has_avx512() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
}
#else
bool processor_has_ssse3() { return false; }
bool processor_has_avx2() { return false; }
bool processor_has_avx512() { return false; }
#endif

}  // namespace corvamel
