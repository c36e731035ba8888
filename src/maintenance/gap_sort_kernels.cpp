#include "maintenance/gap_sort_kernels.hpp"

#include "maintenance/sort_table.hpp"

namespace corvamel::gap_sort_kernels {
namespace {

// Exchanges the two keys when a is greater, without a branch: the order of
// random keys cannot be predicted.
inline std::int32_t exchange_if_greater(std::int64_t& ah, std::int64_t& al, std::int64_t& bh,
                                        std::int64_t& bl) {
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

// At gap 1 every exchange feeds the next comparison: carry the upper slot
// in registers instead of through memory.
std::int32_t pass_gap_one(const Slots& slots, int count) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    std::int64_t ch = high[0];
    std::int64_t cl = low[0];
    std::int32_t exchanges = 0;
    for (int p = 0; p < count; ++p) {
        std::int64_t nh = high[p + 1];
        std::int64_t nl = low[p + 1];
        exchanges += exchange_if_greater(ch, cl, nh, nl);
        high[p] = ch;
        low[p] = cl;
        ch = nh;
        cl = nl;
    }
    high[count] = ch;
    low[count] = cl;
    return exchanges;
}

}  // namespace

std::int32_t pass_keys(const Slots& slots, int count, int gap) {
    if (count <= 0) return 0;
    if (gap == 1) return pass_gap_one(slots, count);
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    std::int32_t exchanges = 0;
    for (int p = 0; p < count; ++p) {
        std::int64_t ah = high[p], al = low[p], bh = high[p + gap], bl = low[p + gap];
        exchanges += exchange_if_greater(ah, al, bh, bl);
        high[p] = ah;
        low[p] = al;
        high[p + gap] = bh;
        low[p + gap] = bl;
    }
    return exchanges;
}

std::int32_t pass_with_tails(const Slots& slots, int count, int gap) {
    std::int64_t* high = slots.high;
    std::int64_t* low = slots.low;
    std::uint32_t* tail = slots.tail_ids;
    const std::vector<std::string>& tails = *slots.tails;
    std::int32_t exchanges = 0;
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
            ++exchanges;
        }
    }
    return exchanges;
}

}  // namespace corvamel::gap_sort_kernels
