// The fatal stop a piece of code ends in, as a test compares it.
#pragma once

#include <string>

#include "core/fatal.hpp"

namespace corvamel::testing {

// The message of the fatal stop that `action` ends in, or "(no stop)".
template <class Action>
std::string fatal_message(Action action) {
    try {
        action();
    } catch (const FatalError& error) {
        return error.what();
    }
    return "(no stop)";
}

}  // namespace corvamel::testing
