// The printer channel: plain text, CR LF line ends and form feeds, laid out
// by the tab_to rules on the printer column and sent through a transport
// (commands/printer_transport.hpp) to where CORVAMEL_PRINTER says: a path
// (printer_device.hpp), or "|command" run through /bin/sh
// (printer_spooler.hpp); empty means "|lp". The channel opens at the first
// output and closes at the end of a document. Bytes go out unchanged and
// no line is ever broken; the transport's faults stop the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "commands/printer_transport.hpp"

namespace corvamel {

class Printer {
public:
    // `target` as CORVAMEL_PRINTER would give it; empty means "|lp".
    explicit Printer(std::string target);
    explicit Printer(std::unique_ptr<PrinterTransport> transport);
    ~Printer();  // closes the channel
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    void printer_write_text(std::string_view text);
    void printer_write_line(std::string_view text = {});
    // The tab_to rules on the printer column: a line end first when the
    // column is already beyond the target, nothing when it is there.
    void printer_tab_to(int column);
    // One form feed, no line end before or after it.
    void printer_new_page();
    // Closes the channel so that the document reaches the device; sends
    // nothing. A spooler is waited for and its exit status checked.
    void printer_end_document();
    // Closes the channel and waits for a spooler, reporting nothing
    // (the end of the run, a fatal stop).
    void close();

    // The printer column (from 1) since the last line end.
    int column() const { return column_; }

private:
    std::unique_ptr<PrinterTransport> transport_;
    int column_ = 1;
};

}  // namespace corvamel
