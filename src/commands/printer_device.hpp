// A printer that is a path: a device (a printer port), a file or a named
// pipe, to which each document is appended; a missing file is created with
// mode 0600. A named pipe gets a short while to find its reader.
#pragma once

#include <string>
#include <utility>

#include "commands/printer_transport.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {

class PrinterDevice : public PrinterTransport {
public:
    explicit PrinterDevice(std::string path) : path_(std::move(path)) {}
    ~PrinterDevice() override { abandon(); }

    void open() override;
    void send(std::string_view bytes) override;
    void end_document() override;
    void abandon() noexcept override { fd_.reset(); }

private:
    // The device and the system's reason, for the cause of a fault.
    std::string device_cause(int error_number) const;

    std::string path_;
    UniqueFd fd_;
};

}  // namespace corvamel
