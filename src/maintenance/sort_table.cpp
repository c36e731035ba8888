#include "maintenance/sort_table.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvamel {
namespace {

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

// Eight characters as a word with the first in the top byte (the order of
// the characters as unsigned bytes), the top bit flipped.
std::int64_t ordered_word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return static_cast<std::int64_t>(word ^ sign_bit);
}

// upper_in_place of a slot, 16 characters at once where they are all
// ASCII (upper-casing is then a-z to A-Z); otherwise one by one.
void upper_slot(char* slot) {
#if defined(__SSE2__)
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot));
    if (_mm_movemask_epi8(text) == 0) {
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(text, _mm_set1_epi8('a' - 1)),
                                            _mm_cmplt_epi8(text, _mm_set1_epi8('z' + 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(slot), _mm_sub_epi8(text, _mm_and_si128(lower, _mm_set1_epi8(32))));
        return;
    }
#endif
    upper_in_place(slot, slot_width);
}

// The length of a slot without the blanks at its end.
std::size_t padded_length(const char* slot) {
#if defined(__SSE2__)
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot));
    const auto blanks = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8(' '))));
    return slot_width - static_cast<std::size_t>(std::countl_one(blanks));
#else
    std::size_t length = slot_width;
    while (length > 0 && slot[length - 1] == ' ') --length;
    return length;
#endif
}

void put_word(std::int64_t ordered, char* out) {
    std::uint64_t word = static_cast<std::uint64_t>(ordered) ^ sign_bit;
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::memcpy(out, &word, sizeof word);
}

}  // namespace

void SortTable::reserve(std::size_t count) {
    high_.reserve(count);
    low_.reserve(count);
    tail_ids_.reserve(count);
}

void SortTable::add(std::string_view record) { add_slot(record, false); }

void SortTable::add_upper(std::string_view record) { add_slot(record, true); }

void SortTable::add_slot(std::string_view record, bool upper_case) {
    char slot[slot_width];
    std::memset(slot, ' ', slot_width);
    const std::size_t head = std::min(record.size(), slot_width);
    std::memcpy(slot, record.data(), head);
    // The blanks that pad the slot stay blanks.
    if (upper_case) upper_slot(slot);
    high_.push_back(ordered_word(slot));
    low_.push_back(ordered_word(slot + 8));
    if (record.size() > slot_width) {
        tail_ids_.push_back(static_cast<std::uint32_t>(tails_.size()));
        std::string& tail = tails_.emplace_back(record.substr(slot_width));
        if (upper_case) upper_in_place(tail.data(), tail.size());
    } else {
        tail_ids_.push_back(0);
    }
}

std::string SortTable::record(std::size_t index) const {
    std::string text;
    record_into(index, text);
    return text;
}

void SortTable::record_into(std::size_t index, std::string& out) const {
    char slot[slot_width];
    put_word(high_[index], slot);
    put_word(low_[index], slot + 8);
    const std::uint32_t tail = tail_ids_[index];
    if (tail != 0) {
        out.assign(slot, slot_width);
        out += tails_[tail];
        return;
    }
    // The record was trimmed, so the blanks at the end are the padding.
    out.assign(slot, padded_length(slot));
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
