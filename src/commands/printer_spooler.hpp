// A printer that is a command: "|command" is run through /bin/sh at the
// first byte of a document, fed the document on its standard input, and
// waited for at its end, its exit status checked. Its standard output goes
// to /dev/null and its standard error is kept aside (never on the screen),
// for the cause of a fault to quote; a fault of the system spooler (lp)
// says how to print elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "commands/printer_transport.hpp"
#include "core/child_exit.hpp"
#include "system/unique_fd.hpp"
#include "system/child_process.hpp"

namespace corvamel {

class PrinterSpooler : public PrinterTransport {
public:
    // `target` as CORVAMEL_PRINTER gives it: "|" and the command.
    explicit PrinterSpooler(std::string target) : target_(std::move(target)) {}
    ~PrinterSpooler() override { abandon(); }

    void open() override;
    void send(std::string_view bytes) override;
    void end_document() override;
    void abandon() noexcept override;

private:
    // How closing the document went.
    struct Ending {
        bool close_failed = false;         // what was written may not have reached the spooler
        bool spooler_failed = false;       // the spooler exited with an error or was killed
        bool spooler_broke_off = false;    // ... by a write to its closed input (SIGPIPE)
        bool spooler_not_started = false;  // the shell could not find or run the spooler
        int close_error = 0;               // errno of the failed close
        ChildExit exit;                    // how the spooler ended
        std::string messages;              // what the spooler wrote to its standard error
    };
    // Closes the pipe and reaps the spooler.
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
};

}  // namespace corvamel
