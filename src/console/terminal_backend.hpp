// The terminal the user runs the program in: raw mode, the alternate screen,
// frames drawn by difference, keys decoded from what terminals send, and the
// terminal given back as it was on every way out.
#pragma once

#include "console/backend.hpp"

namespace corvamel {

class TerminalBackend : public Backend {
public:
    TerminalBackend();
    ~TerminalBackend() override;
    // (the rest is declared by the implementation)
};

}  // namespace corvamel
