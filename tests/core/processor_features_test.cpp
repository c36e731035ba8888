// The kernel level and its switch: what each value of CORVAMEL_KERNEL makes
// of the processor's level, and that every fast path asks the same level
// (which tests/support/at_kernel_level.sh sets, to run the fast paths'
// tests at each level the processor has).
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/row_codes.hpp"
#include "console/text_cells.hpp"
#include "core/processor_features.hpp"
#include "files/end_mark_scan.hpp"
#include "sorting/gap_sort_kernels.hpp"

namespace corvamel {
namespace {

TEST(KernelLevel, TheSwitchCapsTheProcessorsLevel) {
    using L = KernelLevel;
    struct Case {
        const char* value;
        L most;
        L level;
    };
    const Case cases[] = {
        {nullptr, L::avx512, L::avx512}, {"", L::avx2, L::avx2},         {"avx2", L::avx512, L::avx2},
        {"ssse3", L::avx512, L::ssse3},  {"plain", L::avx512, L::plain}, {"avx512", L::avx512, L::avx512},
        // A level above the processor's is the processor's.
        {"avx512", L::ssse3, L::ssse3},  {"avx2", L::plain, L::plain},
        // Anything else is the safest level.
        {"AVX2", L::avx512, L::plain},   {"avx", L::avx2, L::plain},     {"avx2 ", L::avx2, L::plain},
    };
    for (const Case& c : cases)
        EXPECT_EQ(capped_kernel_level(c.value, c.most), c.level) << (c.value ? c.value : "unset");
    for (const L level : {L::plain, L::ssse3, L::avx2, L::avx512})
        EXPECT_EQ(kernel_level_named(kernel_level_name(level)), level);
}

TEST(KernelLevel, EveryFastPathRunsTheLevelOfTheSwitch) {
    const KernelLevel level = kernel_level();
    EXPECT_EQ(level, capped_kernel_level(std::getenv(kernel_level_variable), processor_kernel_level()));
    EXPECT_EQ(row_codes_shuffled_available(), level >= KernelLevel::ssse3);
    EXPECT_EQ(put_cells_shuffled_available(), level >= KernelLevel::ssse3);
    EXPECT_EQ(find_end_mark_wide_available(), level >= KernelLevel::avx2);
    EXPECT_EQ(gap_sort_kernels::vector_kernel_available(), level >= KernelLevel::avx2);
    EXPECT_EQ(gap_sort_kernels::bundle_kernel_available(), level >= KernelLevel::avx512);
}

}  // namespace
}  // namespace corvamel
