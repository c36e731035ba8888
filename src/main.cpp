// The entry point: options, then a run on the terminal or, when standard
// output is not a terminal, in stream mode.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/run_program.hpp"
#include "core/processor_features.hpp"
#include "system/core_dumps.hpp"
#include "system/descriptors.hpp"
#include "system/sample_master.hpp"
#include "terminal/stream_backend.hpp"
#include "terminal/terminal_backend.hpp"

namespace {

constexpr const char* usage_head =
    "Usage: corvamel [--help | --version]\n"
    "\n"
    "Keeps a master file of candidate passwords (PassMast.arc in the current\n"
    "folder) and helps you choose one, pair it with an application and print\n"
    "reminder sheets. Menu-driven, full screen, 80x25.\n"
    "\n";

constexpr const char* usage_tail =
    "Leave it with item 7 of the main menu and Y (or Ctrl+C at a typed answer).\n"
    "\n"
    "When standard output is not a terminal it runs in stream mode: keys are\n"
    "read from standard input and each screen is written as text.\n"
    "\n"
    "Settings: COMSPEC (command interpreter; default /bin/sh for commands,\n"
    "          $SHELL, else /bin/sh, for an interactive shell),\n"
    "          CORVAMEL_PRINTER (a file or device path, or |command; default |lp),\n"
    "          CORVAMEL_KERNEL (avx512, avx2, ssse3 or plain: the widest vector\n"
    "          forms the fast paths may use; default what the processor has).\n"
    "See corvamel(1).\n";

// The usage, with the command that copies the sample master file where this
// installation has one.
std::string usage() {
    std::string text = usage_head;
    if (const auto sample = corvamel::sample_master_file()) {
        text += "Start it in a folder that holds PassMast.arc: a copy of the sample,\n    ";
        text += corvamel::sample_copy_command(*sample, {});
        text += "\nor an empty file.\n";
    } else {
        text += "Start it in a folder that holds PassMast.arc; an empty file will do.\n";
    }
    text += usage_tail;
    return text;
}

// Writes an answer to --help or --version; a standard output that cannot
// take it (a full disk or device) is an error: exit code 1.
int answer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno;
    std::fprintf(stderr, "corvamel: cannot write to standard output: %s\n", std::strerror(error));
    return 1;
}

// The version, and the kernel level the fast paths run at here (which
// CORVAMEL_KERNEL may have lowered from the processor's).
std::string version_text() {
    using corvamel::kernel_level_name;
    std::string text = std::string("corvamel ") + CORVAMEL_VERSION + "\n";
    text += "kernel level: ";
    text += kernel_level_name(corvamel::kernel_level());
    if (corvamel::kernel_level() != corvamel::processor_kernel_level()) {
        text += " (the processor runs ";
        text += kernel_level_name(corvamel::processor_kernel_level());
        text += ")";
    }
    return text + "\n";
}

// Each back end in a frame of its own: the terminal's holds two screens
// more than the stream's, and a run on a stream would otherwise start the
// whole program's stack below room kept for both.
[[gnu::noinline]] int run_on_terminal(const corvamel::RunSettings& settings) {
    corvamel::TerminalBackend backend;
    return corvamel::run_program(backend, settings);
}

[[gnu::noinline]] int run_on_stream(const corvamel::RunSettings& settings) {
    corvamel::StreamBackend backend(corvamel::standard_input, corvamel::standard_output);
    return corvamel::run_program(backend, settings);
}

}  // namespace

int main(int argc, char** argv) {
    // Passwords are held in the clear: no core dump, no one reading our memory.
    corvamel::keep_out_of_core_dumps();
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        const bool version = std::strcmp(argv[1], "--version") == 0;
        if (argc == 2 && help) return answer(usage());
        if (argc == 2 && version) return answer(version_text());
        // The first argument that is not wanted is the one to blame:
        // after --help or --version, the one behind it.
        const char* unwanted = (help || version) ? argv[2] : argv[1];
        std::fprintf(stderr, "corvamel: unexpected argument '%s' (see corvamel --help)\n", unwanted);
        return 2;
    }

    corvamel::RunSettings settings;
    if (const char* printer = std::getenv("CORVAMEL_PRINTER")) settings.printer_target = printer;

    if (corvamel::is_terminal(corvamel::standard_output)) return run_on_terminal(settings);
    return run_on_stream(settings);
}
