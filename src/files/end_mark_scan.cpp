#include "files/end_mark_scan.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/processor_features.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace corvamel {
namespace {

constexpr unsigned char end_of_file_mark = 26;
constexpr unsigned char least_quiet = 27;

// The first mark in the bytes from `from` on, or size.
std::size_t mark_from(const char* p, std::size_t from, std::size_t size) {
    const void* mark = std::memchr(p + from, end_of_file_mark, size - from);
    return mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - p) : size;
}

// The whole groups, each told quiet or busy by `Group::quiet` and a busy
// one looked at for a mark by `Group::marked`, the quiet map written a word
// at a time; then the bytes behind the last whole group. Group's functions
// are inlined into the form that instantiates this (each form's target).
template <class Group>
inline std::size_t scan(const char* p, std::size_t size, std::uint64_t* quiet) {
    const std::size_t groups = size / quiet_group;
    std::fill_n(quiet, quiet_map_words(size), 0);
    std::uint64_t word = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        const char* at = p + g * quiet_group;
        if (Group::quiet(at)) {
            word |= std::uint64_t{1} << (g % 64);
        } else if (Group::marked(at)) {
            quiet[g / 64] = word;
            return mark_from(p, g * quiet_group, size);
        }
        if (g % 64 == 63) {
            quiet[g / 64] = word;
            word = 0;
        }
    }
    quiet[groups / 64] = word;
    return mark_from(p, groups * quiet_group, size);
}

}  // namespace

namespace {

struct ByteByByte {
    static bool quiet(const char* at) {
        for (std::size_t i = 0; i < quiet_group; ++i)
            if (static_cast<unsigned char>(at[i]) < least_quiet) return false;
        return true;
    }
    static bool marked(const char* at) { return std::memchr(at, end_of_file_mark, quiet_group) != nullptr; }
};

}  // namespace

std::size_t find_end_mark_reference(const char* p, std::size_t size, std::uint64_t* quiet) {
    return scan<ByteByByte>(p, size, quiet);
}

#if defined(__SSE2__)

namespace {

// Sixteen loads a group: their least byte, unsigned, set against 27; a busy
// group is then looked at for the mark. Each reduction runs as a tree, not
// a chain: sixteen steps that each wait on the one before, against four
// levels of steps the processor can make side by side.
template <class Leaf, class Combine>
inline __m128i reduce(const __m128i* v, Leaf leaf, Combine combine) {
    __m128i level[8];
    for (int i = 0; i < 8; ++i)
        level[i] = combine(leaf(_mm_loadu_si128(v + 2 * i)), leaf(_mm_loadu_si128(v + 2 * i + 1)));
    for (int width = 4; width >= 1; width /= 2)
        for (int i = 0; i < width; ++i) level[i] = combine(level[i], level[i + width]);
    return level[0];
}

struct SixteenLoads {
    static bool quiet(const char* at) {
        const __m128i least = reduce(
            reinterpret_cast<const __m128i*>(at), [](__m128i a) { return a; },
            [](__m128i a, __m128i b) { return _mm_min_epu8(a, b); });
        // Equal to its maximum with 27 where a byte is 27 or more.
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(least, _mm_set1_epi8(least_quiet)), least)) == 0xFFFF;
    }
    // Not inlined: inlined, it had quiet keep its sixteen loads on the stack
    // for it at every group, though few groups are busy (128-bit registers
    // are too few to hold them).
    [[gnu::noinline]] static bool marked(const char* at) {
        const __m128i mark = _mm_set1_epi8(end_of_file_mark);
        const __m128i marks = reduce(
            reinterpret_cast<const __m128i*>(at), [mark](__m128i a) { return _mm_cmpeq_epi8(a, mark); },
            [](__m128i a, __m128i b) { return _mm_or_si128(a, b); });
        return _mm_movemask_epi8(marks) != 0;
    }
};

}  // namespace

std::size_t find_end_mark_plain(const char* p, std::size_t size, std::uint64_t* quiet) {
    return scan<SixteenLoads>(p, size, quiet);
}

#else

std::size_t find_end_mark_plain(const char* p, std::size_t size, std::uint64_t* quiet) {
    return find_end_mark_reference(p, size, quiet);
}

#endif

#if defined(__x86_64__)

namespace {

#define CORVAMEL_AVX2 __attribute__((target("avx2")))

struct EightLoads {
    CORVAMEL_AVX2 static bool quiet(const char* at) {
        const auto* v = reinterpret_cast<const __m256i*>(at);
        __m256i least = _mm256_loadu_si256(v);
        for (int i = 1; i < 8; ++i) least = _mm256_min_epu8(least, _mm256_loadu_si256(v + i));
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(least, _mm256_set1_epi8(least_quiet)), least)) ==
               -1;
    }
    CORVAMEL_AVX2 static bool marked(const char* at) {
        const auto* v = reinterpret_cast<const __m256i*>(at);
        __m256i marks = _mm256_setzero_si256();
        for (int i = 0; i < 8; ++i)
            marks = _mm256_or_si256(marks,
                                    _mm256_cmpeq_epi8(_mm256_loadu_si256(v + i), _mm256_set1_epi8(end_of_file_mark)));
        return !_mm256_testz_si256(marks, marks);
    }
};

CORVAMEL_AVX2 std::size_t eight_loads_a_group(const char* p, std::size_t size, std::uint64_t* quiet) {
    return scan<EightLoads>(p, size, quiet);
}

}  // namespace

bool find_end_mark_wide_available() {
    static const bool available = kernel_level() >= KernelLevel::avx2;
    return available;
}

std::size_t find_end_mark_wide(const char* p, std::size_t size, std::uint64_t* quiet) {
    assert(find_end_mark_wide_available());
    return eight_loads_a_group(p, size, quiet);
}

#else

bool find_end_mark_wide_available() { return false; }
std::size_t find_end_mark_wide(const char* p, std::size_t size, std::uint64_t* quiet) {
    return find_end_mark_plain(p, size, quiet);
}

#endif

std::size_t find_end_mark(const char* p, std::size_t size, std::uint64_t* quiet) {
    return find_end_mark_wide_available() ? find_end_mark_wide(p, size, quiet) : find_end_mark_plain(p, size, quiet);
}

}  // namespace corvamel
