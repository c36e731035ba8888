// The typed command BACKUP (soft key F2): the master file's two backup
// generations move forward, "Passmast.bak" to "Passmast.Old" and the master
// file to "Passmast.bak", by copy commands of the command interpreter.
#pragma once

namespace corvamel {

class CommandInterpreter;
class Console;
class Files;

void backup_master_file(Console& console, Files& files, CommandInterpreter& commands);

}  // namespace corvamel
