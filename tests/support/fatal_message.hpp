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

// The message and the cause (what only standard error shows) of the fatal
// stop that `action` ends in; the message is "(no stop)" when there is none.
struct FatalStop {
    std::string message;
    std::string cause;
};

template <class Action>
FatalStop fatal_stop(Action action) {
    try {
        action();
    } catch (const FatalError& error) {
        return {error.what(), error.cause()};
    }
    return {"(no stop)", ""};
}

}  // namespace corvamel::testing
