/*
 * Counts the print column while handing bytes to one transport: text and line output move column_,
 * printer_tab_to works out its spaces from it, and ending or closing a document puts it back to 1.
 */
#include "commands/printer.hpp"

#include <utility>

#include "commands/printer_device.hpp"
#include "commands/printer_spooler.hpp"

namespace corvamel {
namespace {

// The transport CORVAMEL_PRINTER names: "|command" is a spooler, anything
// else a path.
std::unique_ptr<PrinterTransport> transport_for(std::string target) {
    if (target.empty()) target = "|lp";
    if (target.front() == '|') return std::make_unique<PrinterSpooler>(std::move(target));
    return std::make_unique<PrinterDevice>(std::move(target));
}

}  // namespace

Printer::Printer(std::string target) : Printer(transport_for(std::move(target))) {}

Printer::Printer(std::unique_ptr<PrinterTransport> transport) : transport_(std::move(transport)) {}

Printer::~Printer() { close(); }

void Printer::printer_write_text(std::string_view text) {
    transport_->send(text);
    // Counts bytes, so the column may pass 80; nothing wraps here.
    column_ += static_cast<int>(text.size());
}

void Printer::printer_write_line(std::string_view text) {
    std::string bytes(text);
    bytes += "\r\n";
    transport_->send(bytes);
    column_ = 1;
}

void Printer::printer_tab_to(int column) {
    if (column <= 0) column = 1;
    // Columns past 80 wrap round: 85 becomes 5, while 160 leaves 0, which the next line turns into
    // 1.
    if (column > 80) column %= 80;
    if (column == 0) column = 1;
    if (column == column_) {
        // Still the first output of a document opens the channel.
        transport_->open();
        return;
    }
    std::string bytes;
    if (column_ > column) {
        bytes = "\r\n";
        column_ = 1;
    }
    // Going from column 10 to 5, the line end has set column_ to 1, so four spaces follow.
    bytes.append(static_cast<std::size_t>(column - column_), ' ');
    transport_->send(bytes);
    column_ = column;
}

void Printer::printer_new_page() { transport_->send("\f"); }

void Printer::printer_end_document() {
    // Reset first, since end_document may throw before returning.
    column_ = 1;
    transport_->end_document();
}

void Printer::close() {
    transport_->abandon();
    column_ = 1;
}

}  // namespace corvamel
