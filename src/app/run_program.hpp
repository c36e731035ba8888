// One run of the program on a back end: start-up, the menu loop, and every
// way out of it. Returns the exit code.
#pragma once

#include <filesystem>
#include <string>

namespace corvamel {

class Backend;

struct RunSettings {
    std::filesystem::path folder = ".";
    std::string printer_target;  // as CORVAMEL_PRINTER; empty: "|lp"
    // The report of a fatal stop is repeated on standard error once the
    // terminal is given back, so it outlives the alternate screen.
    bool report_to_stderr = true;
};

int run_program(Backend& backend, const RunSettings& settings);

}  // namespace corvamel
