#include "maintenance/restore_master_file.hpp"

#include "console/command_interpreter.hpp"
#include "console/console.hpp"
#include "files/files.hpp"

namespace corvamel {

void restore_master_file(Console& console, Files& files, CommandInterpreter& commands) {
    console.clear_screen();
    console.move_to(21, 2);
    console.write_line("Loading Restore Routines ");
    console.pause(1);
    console.move_to(22, 2);
    console.write_line("Restoring Files From Passmast.bak");

    // "Passmast.Old" takes the place of "Passmast.bak" only once the master
    // file holds what "Passmast.bak" held; otherwise that generation would be
    // lost. With no "Passmast.Old" (a single backup so far) the master file
    // is restored all the same and "Passmast.bak" stays as it was.
    bool failed = !commands.run_command("Copy Passmast.bak Passmast.arc");
    if (!failed) {
        const bool had_older = files.exists("Passmast.Old");
        failed = !commands.run_command("Copy Passmast.old Passmast.Bak") && had_older;
    }

    console.pause(2);
    console.move_to(24, 2);
    console.write_line(failed ? "Restore Failed" : "Restore Complete");
    console.pause(2);
}

}  // namespace corvamel
