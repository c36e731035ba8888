#include "maintenance/sort_table.hpp"

#include <algorithm>

namespace corvamel {
namespace {

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

std::int64_t ordered_word(const unsigned char* bytes) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word = (word << 8) | bytes[i];
    return static_cast<std::int64_t>(word ^ sign_bit);
}

void put_word(std::int64_t ordered, char* out) {
    std::uint64_t word = static_cast<std::uint64_t>(ordered) ^ sign_bit;
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>(word & 0xFF);
        word >>= 8;
    }
}

}  // namespace

void SortTable::reserve(std::size_t count) {
    high_.reserve(count);
    low_.reserve(count);
    tail_ids_.reserve(count);
}

void SortTable::add(std::string_view record) {
    unsigned char slot[slot_width];
    std::fill(std::begin(slot), std::end(slot), static_cast<unsigned char>(' '));
    const std::size_t head = std::min(record.size(), slot_width);
    std::copy_n(record.begin(), head, slot);
    high_.push_back(ordered_word(slot));
    low_.push_back(ordered_word(slot + 8));
    if (record.size() > slot_width) {
        tail_ids_.push_back(static_cast<std::uint32_t>(tails_.size()));
        tails_.emplace_back(record.substr(slot_width));
    } else {
        tail_ids_.push_back(0);
    }
}

std::string SortTable::record(std::size_t index) const {
    std::string text(slot_width, ' ');
    put_word(high_[index], text.data());
    put_word(low_[index], text.data() + 8);
    const std::uint32_t tail = tail_ids_[index];
    if (tail != 0) return text + tails_[tail];
    // The record was trimmed, so the blanks at the end are the padding.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int SortTable::compare(std::size_t a, std::size_t b) const {
    if (high_[a] != high_[b]) return high_[a] < high_[b] ? -1 : 1;
    if (low_[a] != low_[b]) return low_[a] < low_[b] ? -1 : 1;
    return compare_tails(tails_[tail_ids_[a]], tails_[tail_ids_[b]]);
}

int compare_tails(std::string_view a, std::string_view b) {
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace corvamel
