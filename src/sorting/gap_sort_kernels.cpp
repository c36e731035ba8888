// The reference pass, the plain fast kernel, and the switch between the
// kernels. The vector kernel is in gap_sort_vector.cpp.
#include "sorting/gap_sort_kernels.hpp"

#include <cassert>
#include <utility>

namespace corvamel::gap_sort_kernels {

Slots slots_of(SortTable& table) {
    return {table.high(), table.low(), table.tail_ids(), &table.tails(), static_cast<int>(table.size())};
}

// Equal keys and no tail on either side: equal records, and no call to
// compare the tails.
Pass pass_reference(const Slots& slots, int count, int gap) {
    assert(pass_fits(slots, count, gap));
    assert(slots.tail_ids != nullptr && slots.tails != nullptr);
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    std::uint32_t* tail = slots.tail_ids;
    const std::vector<std::string>& tails = *slots.tails;
    Pass pass;
    for (int p = 0; p < count; ++p) {
        const int q = p + gap;
        bool greater;
        if (high[p] != high[q]) {
            greater = high[p] > high[q];
        } else if (low[p] != low[q]) {
            greater = low[p] > low[q];
        } else {
            greater = (tail[p] | tail[q]) != 0 && compare_tails(tails[tail[p]], tails[tail[q]]) > 0;
        }
        if (greater) {
            std::swap(high[p], high[q]);
            std::swap(low[p], low[q]);
            std::swap(tail[p], tail[q]);
            ++pass.exchanges;
            pass.last = p;
        }
    }
    return pass;
}

// The fast kernel without vectors: where the processor has none, and for
// the slots a vector kernel leaves over at the end of a pass.
namespace {

// Exchanges the two keys when a is greater, without a branch: the order of
// random keys cannot be predicted.
inline bool exchange_if_greater(std::int64_t& ah, std::int64_t& al, std::int64_t& bh, std::int64_t& bl) {
    const bool greater = (ah > bh) | ((ah == bh) & (al > bl));
    const std::int64_t mask = -static_cast<std::int64_t>(greater);
    const std::int64_t dh = (ah ^ bh) & mask;
    const std::int64_t dl = (al ^ bl) & mask;
    ah ^= dh;
    bh ^= dh;
    al ^= dl;
    bl ^= dl;
    return greater;
}

inline void note(Pass& pass, bool exchanged, int p) {
    pass.exchanges += exchanged;
    pass.last = exchanged ? p : pass.last;
}

// At gap 1 every exchange feeds the next comparison: carry the upper slot
// in registers instead of through memory.
Pass pass_gap_one(const Slots& slots, int count) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    std::int64_t ch = high[0];
    std::int64_t cl = low[0];
    Pass pass;
    for (int p = 0; p < count; ++p) {
        std::int64_t nh = high[p + 1];
        std::int64_t nl = low[p + 1];
        note(pass, exchange_if_greater(ch, cl, nh, nl), p);
        high[p] = ch;
        low[p] = cl;
        ch = nh;
        cl = nl;
    }
    high[count] = ch;
    low[count] = cl;
    return pass;
}

}  // namespace

Pass pass_keys(const Slots& slots, int count, int gap) {
    assert(pass_fits(slots, count, gap));
    if (count <= 0) return {};
    if (gap == 1) return pass_gap_one(slots, count);
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    Pass pass;
    for (int p = 0; p < count; ++p) {
        std::int64_t ah = high[p], al = low[p], bh = high[p + gap], bl = low[p + gap];
        note(pass, exchange_if_greater(ah, al, bh, bl), p);
        high[p] = ah;
        low[p] = al;
        high[p + gap] = bh;
        low[p + gap] = bl;
    }
    return pass;
}

// After a pass, every slot a gap above its last exchange is at least as
// great as each slot below it in its chain (p, p+gap, p+2gap ...), so the
// next pass cannot exchange from there on and stops short of it: the same
// exchanges, fewer comparisons.
void phase_of_passes(Kernel kernel, const Slots& slots, int gap, PassExchanges& passes) {
    assert(phase_fits(slots, gap));
    passes.clear();
    int count = slots.size - gap;
    for (;;) {
        const Pass pass = kernel(slots, count, gap);
        passes.push_back(pass.exchanges);
        if (pass.exchanges == 0) return;
        count = pass.last;
    }
}

// A bundle has at most 8 lanes and size / gap + 1 rows. Not set to zero: a
// bundle writes its rows before it reads them.
BundleScratch::BundleScratch(int size)
    : half_(8 * (static_cast<std::size_t>(size) / bundle_scratch_from_gap + 1)),
      words_(std::make_unique_for_overwrite<std::int64_t[]>(2 * half_)) {}

// A table with tails needs the tail comparison, which only the reference
// makes; keys alone go to the fastest kernel this processor runs.
Kernel kernel_for(const SortTable& table) {
    if (table.has_tails()) return pass_reference;
    return vector_kernel_available() ? pass_keys_vector : pass_keys;
}

}  // namespace corvamel::gap_sort_kernels
