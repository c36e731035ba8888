// The ways a run ends other than returning: every error the program does
// not handle becomes a FatalError, thrown where it is found and caught once
// in main, so that every open channel is closed by its destructor and the
// terminal is given back on the way out.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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

// The message is what the screen shows, in the system's own words. The cause
// is what the screen cannot say and the user needs to mend it: the file and
// the system's reason for a file failure, the spooler's own message for a
// printer fault, and where a natural first step ends here, the way on ("No
// password is chosen yet: ..."). It goes to standard error only; empty when
// there is nothing more to say than the message.
class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message,
                        SourceLocation where = SourceLocation::current())
        : std::runtime_error(message), where_(where) {}
    FatalError(const std::string& message, std::string cause,
               SourceLocation where = SourceLocation::current())
        : std::runtime_error(message), cause_(std::move(cause)), where_(where) {}

    // "SSSS:LLLL": a code for the source file and the line, in hex.
    std::string location() const;
    const SourceLocation& where() const { return where_; }
    const std::string& cause() const { return cause_; }
    // Adds the way on to the cause, as with_way_on does; for the code that
    // knows what the user was doing when a lower layer stopped.
    void add_way_on(std::string_view way_on) { cause_ = with_way_on(std::move(cause_), way_on); }

    // A cause followed by what the user can do next, a sentence of its own:
    //   Selected.dat (no such file in the current folder). No password ...
    static std::string with_way_on(std::string cause, std::string_view way_on);

private:
    std::string cause_;
    SourceLocation where_;
};

// The report of a fatal stop for standard error, written once the terminal
// is given back: the screen's line, then the cause when there is one.
//   corvamel: File not found in module CORVAMEL at address 1C2B:0042
//   corvamel: File not found: PassMast.arc (no such file in the current folder; ...)
std::string stderr_report(const FatalError& error);

// Ctrl+C where the program ends at once.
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
