#include "sorting/sort_table.hpp"

#include <algorithm>
#include <bit>
#include <cstring>


namespace corvamel {
namespace {

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t every_byte = 0x0101010101010101;
constexpr std::uint64_t blanks = every_byte * ' ';

// The words of a slot are built and taken apart in registers, never as
// bytes in memory read back as words: a wide load of what narrower stores
// just wrote waits until they are done (a tenth of SORT went on that). A
// word holds its characters first byte lowest, as a little-endian load
// gives them.
static_assert(std::endian::native == std::endian::little);

// Up to 8 bytes from `at` (n of them, 0-8) as a word with the first byte
// lowest, blanks after them; reads no byte past at + n.
std::uint64_t load_up_to_8(const char* at, std::size_t n) {
    std::uint64_t word = 0;
    if (n >= 4) {
        // Two loads of four that overlap when n < 8.
        std::uint32_t first, last;
        std::memcpy(&first, at, 4);
        std::memcpy(&last, at + n - 4, 4);
        word = first | (static_cast<std::uint64_t>(last) << (8 * (n - 4)));
    } else if (n > 0) {
        word = static_cast<std::uint8_t>(at[0]) | (static_cast<std::uint64_t>(static_cast<std::uint8_t>(at[n / 2])) << (8 * (n / 2))) |
               (static_cast<std::uint64_t>(static_cast<std::uint8_t>(at[n - 1])) << (8 * (n - 1)));
    }
    if (n >= 8) return word;
    const std::uint64_t kept = (std::uint64_t{1} << (8 * n)) - 1;
    return (word & kept) | (blanks & ~kept);
}

// a-z to A-Z in a word of ASCII bytes (none above 127).
std::uint64_t upper_ascii(std::uint64_t word) {
    constexpr std::uint64_t high_bits = every_byte * 0x80;
    const std::uint64_t from_a = word + every_byte * (0x80 - 'a');     // top bit: the byte is 'a' or above
    const std::uint64_t past_z = word + every_byte * (0x80 - 'z' - 1);  // top bit: the byte is above 'z'
    return word - ((from_a & ~past_z & high_bits) >> 2);                // 0x80 >> 2 is the 32 between cases
}

// A word of eight characters, first byte lowest, as an ordered key word:
// the first character in the top byte, the top bit flipped.
std::int64_t ordered(std::uint64_t word) {
    return static_cast<std::int64_t>(__builtin_bswap64(word) ^ sign_bit);
}

std::uint64_t characters(std::int64_t ordered_word) {
    return __builtin_bswap64(static_cast<std::uint64_t>(ordered_word) ^ sign_bit);
}

// The blanks at the end of a word of characters (first byte lowest).
int trailing_blanks(std::uint64_t word) {
    const std::uint64_t other = word ^ blanks;  // 0 in the bytes that are blanks
    return other == 0 ? 8 : std::countl_zero(other) / 8;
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
    const std::size_t head = std::min(record.size(), slot_width);
    std::uint64_t first = load_up_to_8(record.data(), std::min<std::size_t>(head, 8));
    std::uint64_t second = head > 8 ? load_up_to_8(record.data() + 8, head - 8) : blanks;
    if (upper_case) {
        if (((first | second) & (every_byte * 0x80)) == 0) {
            // The blanks that pad the slot stay blanks.
            first = upper_ascii(first);
            second = upper_ascii(second);
        } else {
            char slot[slot_width];
            std::memcpy(slot, &first, 8);
            std::memcpy(slot + 8, &second, 8);
            upper_in_place(slot, slot_width);
            std::memcpy(&first, slot, 8);
            std::memcpy(&second, slot + 8, 8);
        }
    }
    high_.push_back(ordered(first));
    low_.push_back(ordered(second));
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
    out.clear();
    append_record(index, out);
}

void SortTable::append_record(std::size_t index, std::string& out) const {
    const std::uint64_t first = characters(high_[index]);
    const std::uint64_t second = characters(low_[index]);
    const std::uint32_t tail = tail_ids_[index];
    // The record was trimmed, so the blanks at the end of a slot without a
    // tail are the padding.
    const std::size_t length =
        tail != 0 ? slot_width
                  : slot_width - static_cast<std::size_t>(second == blanks ? 8 + trailing_blanks(first)
                                                                           : trailing_blanks(second));
    const std::size_t at = out.size();
    out.resize(at + slot_width);
    std::memcpy(out.data() + at, &first, 8);
    std::memcpy(out.data() + at + 8, &second, 8);
    out.resize(at + length);
    if (tail != 0) out += tails_[tail];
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
