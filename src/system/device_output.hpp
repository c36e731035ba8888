// Opening the path a document is written to at its end: a device (a
// printer port such as /dev/usb/lp0), a file (created with mode 0600 when
// missing, since what is printed holds passwords) or a named pipe.
#pragma once

#include <string>

#include "system/unique_fd.hpp"

namespace corvamel {

struct DeviceOpening {
    UniqueFd fd;             // open for writing, blocking, closed on exec
    int error = 0;           // why it could not be opened
    bool no_reader = false;  // a named pipe that nobody opened for reading in time
};

// A named pipe that nobody reads would hold the open for ever: it is given
// `reader_wait_seconds` to find its reader, then it is a device that does
// not answer.
DeviceOpening open_device_for_output(const std::string& path, double reader_wait_seconds);

}  // namespace corvamel
