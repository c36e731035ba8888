// The printer channel: plain text, CR LF line ends and form feeds, sent to
// where CORVAMEL_PRINTER says: a path (appended to) or "|command" (run
// through /bin/sh, fed the document on its standard input). Unset: "|lp".
// The channel opens at the first output and closes at the end of a
// document. Faults stop the program: "Device timeout", "Device fault",
// "Device I/O error".
#pragma once

#include <string>
#include <string_view>

namespace corvamel {

class Printer {
public:
    // `target` as CORVAMEL_PRINTER would give it; empty means "|lp".
    explicit Printer(std::string target);
    ~Printer();  // closes the channel
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // The target from the environment.
    static Printer from_environment();

    void printer_write_text(std::string_view text);
    void printer_write_line(std::string_view text = {});
    void printer_tab_to(int column);
    void printer_new_page();
    void printer_end_document();
    // Closes the channel without waiting for faults (end_program, fatal stop).
    void close();

private:
    struct Device;
    void send(std::string_view bytes);
    std::string target_;
    Device* device_ = nullptr;
    int column_ = 1;
};

}  // namespace corvamel
