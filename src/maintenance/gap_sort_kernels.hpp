// The passes of the gap sort. A pass at gap g makes `count` compare-exchanges,
// at p = 0, 1, ..., count - 1, each between slots p and p + g, in that order,
// and says how many exchanged and where the last one was. Every kernel gives
// the same exchanges as that plain loop; they differ only in speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvamel::gap_sort_kernels {

struct Slots {
    std::int64_t* high;
    std::int64_t* low;
    std::uint32_t* tail_ids;  // read only by the kernel with tails
    const std::vector<std::string>* tails;
};

struct Pass {
    std::int32_t exchanges = 0;
    std::int32_t last = -1;  // the p of the last compare-exchange that exchanged
};

// Any gap, tails compared where the keys are equal.
Pass pass_with_tails(const Slots& slots, int count, int gap);
// Any gap, keys only.
Pass pass_keys(const Slots& slots, int count, int gap);

// True when this processor runs the vector kernel.
bool vector_kernel_available();
// Keys only, with 256-bit vectors; any gap.
Pass pass_keys_vector(const Slots& slots, int count, int gap);

}  // namespace corvamel::gap_sort_kernels
