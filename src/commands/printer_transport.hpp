// Where the printer's bytes go: one kind of printer is one transport. A
// document opens at its first byte (or at open(), when nothing is to be
// sent yet) and is ended by end_document, which makes it reach the device
// and reports the faults that only show then. The bytes go out unchanged.
//
// Faults stop the program: "Device timeout" (the device cannot be opened,
// or the spooler cannot be started), "Device fault" (the spooler exits with
// an error), "Device I/O error" (a write or the end of the document
// fails). The cause (standard error only) names the device and the
// system's reason, or quotes the spooler and how it ended. After a fault
// the document is closed.
#pragma once

#include <string_view>

namespace corvamel {

class PrinterTransport {
public:
    virtual ~PrinterTransport() = default;

    // Opens a document when none is open.
    virtual void open() = 0;
    // Sends the bytes, opening a document first when none is open.
    virtual void send(std::string_view bytes) = 0;
    // Ends the open document; nothing when none is open.
    virtual void end_document() = 0;
    // Ends the open document reporting nothing (the end of the run, a fatal stop).
    virtual void abandon() noexcept = 0;
};

}  // namespace corvamel
