// The main menu's dispatch: the upper-cased answer, compared whole, names
// the operation to run.
#pragma once

#include <span>
#include <string_view>

#include "app/session.hpp"

namespace corvamel {

struct MenuEntry {
    std::string_view answer;
    void (*run)(Session&);
};

std::span<const MenuEntry> dispatch_table();

}  // namespace corvamel
