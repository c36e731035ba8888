// The printer channel: plain text, CR LF line ends and form feeds, sent to
// where CORVAMEL_PRINTER says: a path (appended to, created 0600 when
// missing) or "|command" (run through /bin/sh, fed the document on its
// standard input, waited for at the end of the document). Empty: "|lp".
// The channel opens at the first output and closes at the end of a
// document. Bytes go out unchanged and no line is ever broken.
//
// Faults stop the program: "Device timeout" (the device cannot be opened
// or the spooler cannot be started, also when the shell cannot find or run
// it), "Device fault" (the spooler exits with
// an error), "Device I/O error" (a write fails). The spooler's standard
// error is kept aside (never on the screen): a fault's cause quotes it,
// with its exit status, or names the device and the system's reason; a
// fault of the system spooler (lp) says how to print elsewhere.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "system/unique_fd.hpp"

namespace corvamel {

class Printer {
public:
    // `target` as CORVAMEL_PRINTER would give it; empty means "|lp".
    explicit Printer(std::string target);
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
    // (end_program, fatal stop).
    void close();

    bool is_open() const { return static_cast<bool>(fd_); }
    // The printer column (from 1) since the last line end.
    int column() const { return column_; }

private:
    void open_device();
    void send(std::string_view bytes);
    // How closing the channel went.
    struct Ending {
        bool close_failed = false;       // what was written may not have reached the device
        bool spooler_failed = false;     // the spooler exited with an error or was killed
        bool spooler_broke_off = false;  // ... by a write to its closed input (SIGPIPE)
        bool spooler_not_started = false;  // the shell could not find or run the spooler
        int close_error = 0;             // errno of the failed close
        int status = 0;                  // the spooler's wait status
        std::string messages;            // what the spooler wrote to its standard error
    };
    // Closes the descriptor and reaps the spooler.
    Ending shut_down();
    // The cause of a fault, for standard error: what the spooler said and
    // how it ended, or the device and the system's reason.
    std::string spooler_cause(const Ending& ending) const;
    std::string device_cause(int error_number) const;
    // What to do when the system spooler could not take the sheet.
    std::string_view spooler_way_on(const Ending& ending) const;

    std::string target_;
    UniqueFd fd_;
    pid_t spooler_ = -1;
    UniqueFd spooler_messages_;  // the spooler's standard error
    int column_ = 1;
};

}  // namespace corvamel
