// Placeholder until the printer channel is written: every output is a fault.
#include "console/printer.hpp"

#include <cstdlib>

#include "console/fatal.hpp"

namespace corvamel {

// Completes the type that the header only declares; the class holds it through a pointer alone.
struct Printer::Device {};

Printer::Printer(std::string target) : target_(std::move(target)) {}
Printer::~Printer() { close(); }
Printer Printer::from_environment() {
    const char* target = std::getenv("CORVAMEL_PRINTER");
    // The variable may be unset, and a std::string must not be built from a null pointer. Printer
    // cannot be copied, so the result is constructed directly in the caller's object.
    return Printer(target ? target : "");
}
void Printer::printer_write_text(std::string_view) { throw FatalError("Device timeout"); }
void Printer::printer_write_line(std::string_view) { throw FatalError("Device timeout"); }
void Printer::printer_tab_to(int) { throw FatalError("Device timeout"); }
void Printer::printer_new_page() { throw FatalError("Device timeout"); }
void Printer::printer_end_document() {}
void Printer::close() {}
void Printer::send(std::string_view) {}

}  // namespace corvamel
