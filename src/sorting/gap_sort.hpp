// The diminishing-gap exchange sort of the master-file sort, without the
// screen, so that it can be timed on its own.
//
// The gap starts at half the slot count and is halved until it has been 1.
// At each gap the table is passed over, comparing every slot with the one a
// gap above it and exchanging the two when the lower one is greater, until a
// pass exchanges nothing. The exchange counter runs across gaps and passes;
// each time it passes 1000 the caller is told the gap then in use (to write
// its progress line) and the counter starts again from 0.
#pragma once

#include <cstdint>
#include <functional>

#include "sorting/sort_table.hpp"

namespace corvamel {

struct GapSortCounts {
    std::int64_t exchanges = 0;
    std::int64_t passes = 0;
    std::int64_t progress_lines = 0;  // times the counter passed 1000
};

// `progress` is called once for each pass in which the counter passed 1000
// at least once, in the order of the passes, with the pass's gap (the calls
// of a gap come when its passes are done); several crossings in one pass
// give one call, since they would all write the same line. Exchanges, passes and the final
// order are those of the plain algorithm, whichever kernel makes the passes
// (gap_sort_kernels.hpp).
GapSortCounts gap_sort(SortTable& table, const std::function<void(int gap)>& progress = {});

}  // namespace corvamel
