#include "maintenance/backup_master_file.hpp"

#include "console/command_interpreter.hpp"
#include "console/console.hpp"
#include "files/files.hpp"

namespace corvamel {

void backup_master_file(Console& console, Files& files, CommandInterpreter& commands) {
    console.clear_screen();
    console.move_to(21, 2);
    console.write_line("Loading Backup Routines ");
    console.pause(1);
    console.move_to(22, 2);
    console.write_line("Backing Up Files to Passmast.bak");

    // The older generation is saved before the newer one is overwritten; when
    // that fails the newer one must stay. With no "Passmast.bak" yet (the
    // first backup) there is nothing to save, and the copy's own message says so.
    const bool had_backup = files.exists("Passmast.bak");
    bool failed = !commands.run_command("Copy Passmast.bak Passmast.Old") && had_backup;
    if (!failed) failed = !commands.run_command("Copy Passmast.arc Passmast.Bak");

    console.pause(2);
    console.move_to(24, 2);
    console.write_line(failed ? "Backup Failed" : "Backup Complete");
    console.pause(2);
}

}  // namespace corvamel
