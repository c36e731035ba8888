/*
 * Chooses a spooler for a target beginning with "|", otherwise a device path; an empty one becomes
 * "|lp" first, because front() needs a character.
 */
#include "commands/printer_transport.hpp"

#include "commands/printer_device.hpp"
#include "commands/printer_spooler.hpp"

namespace corvamel {

std::unique_ptr<PrinterTransport> printer_transport_for(std::string target) {
    if (target.empty()) target = "|lp";
    if (target.front() == '|') return std::make_unique<PrinterSpooler>(std::move(target));
    return std::make_unique<PrinterDevice>(std::move(target));
}

}  // namespace corvamel
