// The entry point: options, then a run on the terminal or, when standard
// output is not a terminal, in stream mode.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/run_program.hpp"
#include "system/core_dumps.hpp"
#include "terminal/stream_backend.hpp"
#include "terminal/terminal_backend.hpp"

namespace {

constexpr const char* usage =
    "Usage: corvamel [--help | --version]\n"
    "\n"
    "Keeps a master file of candidate passwords (PassMast.arc in the current\n"
    "folder) and helps you choose one, pair it with an application and print\n"
    "reminder sheets. Menu-driven, full screen, 80x25.\n"
    "\n"
    "When standard output is not a terminal it runs in stream mode: keys are\n"
    "read from standard input and each screen is written as text.\n"
    "\n"
    "Settings: COMSPEC (command interpreter; default /bin/sh for commands,\n"
    "          $SHELL, else /bin/sh, for an interactive shell),\n"
    "          CORVAMEL_PRINTER (a file or device path, or |command; default |lp).\n";

}  // namespace

int main(int argc, char** argv) {
    // Passwords are held in the clear: no core dump, no one reading our memory.
    corvamel::keep_out_of_core_dumps();
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("corvamel %s\n", CORVAMEL_VERSION);
            return 0;
        }
        std::fprintf(stderr, "corvamel: unexpected argument '%s'\n\n%s", argv[1], usage);
        return 2;
    }

    corvamel::RunSettings settings;
    if (const char* printer = std::getenv("CORVAMEL_PRINTER")) settings.printer_target = printer;

    if (isatty(STDOUT_FILENO)) {
        corvamel::TerminalBackend backend;
        return corvamel::run_program(backend, settings);
    }
    corvamel::StreamBackend backend(STDIN_FILENO, STDOUT_FILENO);
    return corvamel::run_program(backend, settings);
}
