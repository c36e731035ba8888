#include "app/run_program.hpp"

#include "app/main_menu.hpp"
#include "app/session.hpp"
#include "commands/command_interpreter.hpp"
#include "console/console.hpp"
#include "commands/printer.hpp"
#include "files/files.hpp"
#include "passwords/random_generator.hpp"
#include "system/signal_dispositions.hpp"

#include <cstdio>
#include <new>
#include <optional>

namespace corvamel {

int run_program(Backend& backend, const RunSettings& settings) {
    // Before anything is written, and given back after the last file is closed.
    const ProgramDispositions dispositions;
    Console console(backend);
    Files files(settings.folder);
    Printer printer(settings.printer_target);
    CommandInterpreter commands(console, files);
    RandomGenerator random;
    Session session{console, files, printer, commands, random};

    int exit_code = 0;
    std::optional<FatalError> fatal;
    try {
        try {
            start_up(session);
        } catch (const std::bad_alloc&) {
            throw FatalError("Out of memory");
        }
    } catch (const ProgramEnd& end) {
        exit_code = end.exit_code;
    } catch (const ProgramBreak&) {
        // The report's key wait may be cut short (a stop signal, the
        // terminal gone, Ctrl+C at the small-window notice): the run still
        // ends as the break it was.
        try {
            console.report_break();
        } catch (const TerminalLost&) {
        } catch (const ProgramEnd&) {
        }
        exit_code = 0;
    } catch (const FatalError& error) {
        fatal = error;
        try {
            console.report_fatal(error);
        } catch (const FatalError&) {
            // The key wait of the report met the end of the input.
        } catch (const TerminalLost&) {
        } catch (const ProgramEnd&) {
        }
        exit_code = 255;
    } catch (const TerminalLost& lost) {
        exit_code = lost.exit_code;
    }
    try {
        files.close_all_files();
    } catch (const FatalError&) {
        // A channel that could not be written out at the end of a fatal stop
        // has nothing left to report to; every channel is closed anyway.
        if (exit_code == 0) exit_code = 255;
    }
    printer.close();
    backend.finish(console.screen());
    if (fatal && settings.report_to_stderr) std::fputs(stderr_report(*fatal).c_str(), stderr);
    return exit_code;
}

}  // namespace corvamel
