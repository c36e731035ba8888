// The main menu's dispatch: the upper-cased answer, compared whole, names
// the operation to run.
#pragma once

#include <span>
#include <string_view>

#include "app/session.hpp"

namespace corvamel {

// What the main menu does once an operation has run.
enum class AfterOperation { back_to_menu, end_program };

struct MenuEntry {
    std::string_view answer;
    AfterOperation (*run)(Session&);
};

std::span<const MenuEntry> dispatch_table();

}  // namespace corvamel
