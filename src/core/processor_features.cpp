#include "core/processor_features.hpp"

#include <algorithm>
#include <cstdlib>

// The C library's header (sys/platform/x86.h) is written in C, with inline
// functions returning _Bool, which clang does not take in C++. Its data
// structure and feature numbers (bits/platform/x86.h, which wants to be
// included through it: its guard is set for it) and the call behind its
// functions are taken here instead, the same for g++ and clang: the C
// library's interface since 2.33.
#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
#include <features.h>
#define CORVAMEL_CPU_FEATURES_FROM_LIBC 1
#define _SYS_PLATFORM_X86_H
#include <bits/platform/x86.h>
extern "C" const struct cpuid_feature* __x86_get_cpuid_feature_leaf(unsigned int) __attribute__((pure));
#endif

namespace corvamel {
namespace {

#if defined(CORVAMEL_CPU_FEATURES_FROM_LIBC)
// What x86_cpu_active does: the feature's bit in the array of active ones.
bool active(unsigned index) {
    constexpr unsigned bits_per_leaf = 8 * sizeof(unsigned) * 4;
    const cpuid_feature* leaf = __x86_get_cpuid_feature_leaf(index / bits_per_leaf);
    const unsigned in_leaf = index & (bits_per_leaf - 1);
    return (leaf->active_array[in_leaf / 32] >> (in_leaf % 32)) & 1u;
}

KernelLevel asked_of_the_library() {
    // AVX-512 with the 8-bit mask operations and the shorter vectors (F, DQ, VL).
    if (active(x86_cpu_AVX512F) && active(x86_cpu_AVX512DQ) && active(x86_cpu_AVX512VL)) return KernelLevel::avx512;
    if (active(x86_cpu_AVX2)) return KernelLevel::avx2;
    if (active(x86_cpu_SSSE3)) return KernelLevel::ssse3;
    return KernelLevel::plain;
}
#else
KernelLevel asked_of_the_library() { return KernelLevel::plain; }
#endif

}  // namespace

std::string_view kernel_level_name(KernelLevel level) {
    switch (level) {
    case KernelLevel::avx512: return "avx512";
    case KernelLevel::avx2: return "avx2";
    case KernelLevel::ssse3: return "ssse3";
    case KernelLevel::plain: break;
    }
    return "plain";
}

std::optional<KernelLevel> kernel_level_named(std::string_view name) {
    for (const KernelLevel level : {KernelLevel::plain, KernelLevel::ssse3, KernelLevel::avx2, KernelLevel::avx512})
        if (name == kernel_level_name(level)) return level;
    return std::nullopt;
}

// Unset or empty: no cap. A word the switch does not know is taken for the
// safest level rather than for none, so that a mistyped cap still runs
// forms every processor has.
KernelLevel capped_kernel_level(const char* value, KernelLevel most) {
    if (value == nullptr || *value == '\0') return most;
    return std::min(most, kernel_level_named(value).value_or(KernelLevel::plain));
}

KernelLevel processor_kernel_level() {
    static const KernelLevel level = asked_of_the_library();
    return level;
}

KernelLevel kernel_level() {
    static const KernelLevel level = capped_kernel_level(std::getenv(kernel_level_variable), processor_kernel_level());
    return level;
}

}  // namespace corvamel
