// The typed command RESTORE (soft key F3): the master file's backup
// generations move back, "Passmast.bak" to the master file and
// "Passmast.Old" to "Passmast.bak", by copy commands of the command
// interpreter.
#pragma once

namespace corvamel {

class CommandInterpreter;
class Console;
class Files;

void restore_master_file(Console& console, Files& files, CommandInterpreter& commands);

}  // namespace corvamel
