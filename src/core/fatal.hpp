// The ways a run ends other than returning: every error the program does
// not handle becomes a FatalError, thrown where it is found and caught once
// in main, so that every open channel is closed by its destructor and the
// terminal is given back on the way out.
#pragma once

#include <stdexcept>
#include <string>

namespace corvamel {

// Where a fatal error was raised. (Built on the compiler builtins rather than
// std::source_location, which clang 14 cannot provide with libstdc++ 12,
// so the fuzz build with clang sees the same code.)
struct SourceLocation {
    const char* file = "";
    unsigned line = 0;
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return SourceLocation{file, line};
    }
    const char* file_name() const { return file; }
};

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message,
                        SourceLocation where = SourceLocation::current())
        : std::runtime_error(message), where_(where) {}

    // "SSSS:LLLL": a code for the source file and the line, in hex.
    std::string location() const;
    const SourceLocation& where() const { return where_; }

private:
    SourceLocation where_;
};

// end_program and the exit confirmation.
struct ProgramEnd {
    int exit_code = 0;
};

// Ctrl+C at a typed answer: "*Break*" has been written.
struct ProgramBreak {};

// The terminal went away (hang-up, read error) or a signal asked us to stop:
// close the files and leave with this code, writing nothing more.
struct TerminalLost {
    int exit_code = 129;
};

}  // namespace corvamel
