// The one look a read buffer gets before its lines: where the data ends
// (its first byte 26, the end-of-file mark) and which of its groups of 256
// bytes are quiet, holding no byte below 27, and so no 0, 10, 13 or 26: the
// inside of a long line, which the readers then pass over on a bit of the
// quiet map without looking at its bytes again. (Bytes 1 to 9, 11, 12 and
// 14 to 25, 27 to 31 make a group look busy that is not: it is looked at
// block by block, as any other.)
//
// find_end_mark_reference looks at one byte at a time and is what the scan
// means; find_end_mark_plain does it with 128-bit vectors (SSE2, which every
// x86-64 processor has), find_end_mark_wide with 256-bit ones where the
// kernel level has them (AVX2). find_end_mark is the switch; the tests hold
// the forms to one another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvamel {

constexpr std::size_t quiet_group = 256;

// The words a quiet map of `size` bytes needs.
constexpr std::size_t quiet_map_words(std::size_t size) { return size / quiet_group / 64 + 1; }

// Group g of the map: the bytes 256 g to 256 g + 255.
inline bool quiet_group_at(const std::uint64_t* quiet, std::size_t offset) {
    const std::size_t group = offset / quiet_group;
    return (quiet[group / 64] >> (group % 64)) & 1u;
}

// Looks at the `size` bytes at p: returns the offset of the first byte 26,
// or size; sets in `quiet` (quiet_map_words(size) words) the bit of each
// group that lies whole in the bytes in front of that offset and is quiet,
// and clears every other.
std::size_t find_end_mark_reference(const char* p, std::size_t size, std::uint64_t* quiet);
std::size_t find_end_mark_plain(const char* p, std::size_t size, std::uint64_t* quiet);
bool find_end_mark_wide_available();
std::size_t find_end_mark_wide(const char* p, std::size_t size, std::uint64_t* quiet);
std::size_t find_end_mark(const char* p, std::size_t size, std::uint64_t* quiet);

}  // namespace corvamel
