// Placeholder until the command interpreter is written.
#include "console/command_interpreter.hpp"

#include "console/fatal.hpp"

namespace corvamel {

CommandInterpreter::CommandInterpreter(Console& console, Files& files) : console_(console), files_(files) {}
bool CommandInterpreter::run_command(std::string_view) { throw FatalError("Illegal function call"); }

}  // namespace corvamel
