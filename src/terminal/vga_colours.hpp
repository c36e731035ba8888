// The 16 PC colours as the VGA showed them, and how their numbers map onto
// ANSI's: the renderer sends them, a child's emulated screen reads them back.
#pragma once

#include <array>
#include <cstdint>

namespace corvamel {

inline constexpr std::array<std::uint32_t, 16> vga_rgb{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// PC colours count blue as bit 0 and red as bit 2; ANSI the other way round.
// Bit 3 is the bright half in both. The swap is its own inverse.
constexpr int swap_red_and_blue(int colour) {
    return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2) | (colour & 8);
}

}  // namespace corvamel
