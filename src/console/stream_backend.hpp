// Stream mode, for scripts and pipes: keys are read from a file descriptor
// as bytes and decoded like terminal input; each screen the program shows
// when it begins to wait is written as 25 lines of UTF-8 text followed by a
// line holding a form feed.
#pragma once

#include "console/backend.hpp"

namespace corvamel {

class StreamBackend : public Backend {
public:
    StreamBackend(int input_fd, int output_fd);
    ~StreamBackend() override;
    // (the rest is declared by the implementation)
};

}  // namespace corvamel
