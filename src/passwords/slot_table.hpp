// A table of password slots: 16-character cells kept in one block. A text
// stored in a slot keeps its first 16 characters or is padded with blanks to
// 16; a slot never stored into holds 16 characters of code 0, which trim does
// not remove and which show as blank cells.
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/text_rules.hpp"

namespace corvamel {

class SlotTable {
public:
    explicit SlotTable(std::size_t slot_count) : cells_(slot_count * slot_width, '\0') {}

    std::size_t size() const { return cells_.size() / slot_width; }

    void store(std::size_t index, std::string_view text) {
        assert(index < size());
        const std::size_t kept = text.size() < slot_width ? text.size() : slot_width;
        char* cell = cells_.data() + index * slot_width;
        text.copy(cell, kept);
        for (std::size_t i = kept; i < slot_width; ++i) cell[i] = ' ';
    }

    // All 16 characters of the slot.
    std::string_view slot(std::size_t index) const {
        assert(index < size());
        return std::string_view(cells_).substr(index * slot_width, slot_width);
    }

private:
    std::string cells_;
};

}  // namespace corvamel
