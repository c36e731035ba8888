#include "maintenance/gap_sort.hpp"

#include <cassert>
#include <limits>

#include "maintenance/gap_sort_kernels.hpp"

namespace corvamel {

GapSortCounts gap_sort(SortTable& table, const std::function<void(int gap)>& progress) {
    namespace k = gap_sort_kernels;
    assert(table.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()));
    const k::Slots slots = k::slots_of(table);
    const k::Kernel pass_kernel = k::kernel_for(table);
    const int n = slots.size;

    GapSortCounts counts;
    int counter = 0;  // the exchange counter: what is left after the last progress line
    for (int gap = n / 2; gap >= 1; gap /= 2) {
        // After a pass, every slot a gap above its last exchange is at least
        // as great as each slot below it in its chain (p, p+gap, p+2gap ...),
        // so the next pass cannot exchange from there on and stops short of
        // it: the same exchanges, fewer comparisons.
        int count = n - gap;
        for (;;) {
            const k::Pass pass = pass_kernel(slots, count, gap);
            ++counts.passes;
            counts.exchanges += pass.exchanges;
            // The counter passes 1000 once for every 1001 exchanges.
            counter += pass.exchanges;
            const int lines = counter / 1001;
            counter %= 1001;
            if (lines > 0) {
                counts.progress_lines += lines;
                if (progress) progress(gap);
            }
            if (pass.exchanges == 0) break;
            count = pass.last;
        }
    }
    return counts;
}

}  // namespace corvamel
