#include "sorting/gap_sort.hpp"

#include <cassert>
#include <limits>
#include <optional>

#include "sorting/gap_sort_kernels.hpp"

namespace corvamel {

GapSortCounts gap_sort(SortTable& table, const std::function<void(int gap)>& progress) {
    namespace k = gap_sort_kernels;
    assert(table.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()));
    const k::Slots slots = k::slots_of(table);
    const k::Kernel pass_kernel = k::kernel_for(table);
    const bool bundles = !table.has_tails() && k::bundle_kernel_available();
    // Without vectors for the passes, and for a table with tails, which no
    // fast kernel compares, a phase is made by insertion: it compares once
    // for each exchange and once for each key, where the passes compare
    // every key of the table once a pass.
    const bool insertion = table.has_tails() || !k::vector_kernel_available();
    // With vectors and no bundles, the phases of long chains are made by
    // insertion too, where it beats the passes: the passes compare the
    // whole table once a pass, and a table of sorted batches takes many.
    const bool vector_insertion = !insertion && !bundles;
    const int n = slots.size;
    std::optional<k::BundleScratch> scratch;
    if (bundles) scratch.emplace(n);
    std::optional<k::InsertionScratch> rows;
    if (insertion || vector_insertion) rows.emplace(n, table.has_tails(), vector_insertion);

    GapSortCounts counts;
    k::PassExchanges passes;
    int counter = 0;  // the exchange counter: what is left after the last progress line
    for (int gap = n / 2; gap >= 1; gap /= 2) {
        if (bundles && k::bundles_pay(n, gap))
            k::phase_bundles(slots, gap, passes, *scratch);
        else if (vector_insertion && k::vector_insertion_pays(n, gap))
            k::phase_by_vector_insertion(slots, gap, passes, *rows);
        else if (insertion || (vector_insertion && k::insertion_pays(gap)))
            k::phase_by_insertion(slots, gap, passes, *rows);
        else
            k::phase_of_passes(pass_kernel, slots, gap, passes);
        // The passes in their order, as the plain sort counts them.
        for (const std::int32_t exchanges : passes) {
            ++counts.passes;
            counts.exchanges += exchanges;
            // The counter passes 1000 once for every 1001 exchanges.
            counter += exchanges;
            const int lines = counter / 1001;
            counter %= 1001;
            if (lines > 0) {
                counts.progress_lines += lines;
                if (progress) progress(gap);
            }
        }
    }
    return counts;
}

}  // namespace corvamel
