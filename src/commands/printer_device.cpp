#include "commands/printer_device.hpp"

#include <cerrno>
#include <cstring>

#include "core/fatal.hpp"
#include "system/descriptors.hpp"
#include "system/device_output.hpp"
#include "system/signal_dispositions.hpp"

namespace corvamel {
namespace {

// How long a named pipe as the device may take to find its reader.
constexpr double reader_wait_seconds = 2.0;

}  // namespace

void PrinterDevice::open() {
    if (fd_) return;
    DeviceOpening opening = open_device_for_output(path_, reader_wait_seconds);
    if (opening.no_reader)
        throw FatalError("Device timeout", path_ + " (a named pipe that nobody read within 2 seconds)");
    if (!opening.fd) throw FatalError("Device timeout", device_cause(opening.error));
    fd_ = std::move(opening.fd);
}

void PrinterDevice::send(std::string_view bytes) {
    open();
    // A named pipe whose reader has gone must show up as a failed write
    // (EPIPE), not kill the program.
    const BrokenPipeIgnored broken_pipe;
    const int error = write_all(fd_.get(), bytes);
    if (error == 0) return;
    fd_.reset();
    throw FatalError("Device I/O error", device_cause(error));
}

void PrinterDevice::end_document() {
    if (!fd_) return;
    if (fd_.close() != 0 && errno != EINTR) throw FatalError("Device I/O error", device_cause(errno));
}

std::string PrinterDevice::device_cause(int error_number) const {
    return path_ + " (" + std::strerror(error_number) + ")";
}

}  // namespace corvamel
