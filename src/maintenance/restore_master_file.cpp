#include "maintenance/restore_master_file.hpp"

#include "commands/command_interpreter.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "maintenance/copy_routine.hpp"

namespace corvamel {

void restore_master_file(Console& console, Files& files, CommandInterpreter& commands) {
    run_copy_routine(console, "Restore", "Restoring Files From Passmast.bak", [&] {
        // "Passmast.Old" takes the place of "Passmast.bak" only once the
        // master file holds what "Passmast.bak" held; otherwise that
        // generation would be lost. With no "Passmast.Old" (a single backup
        // so far) the master file is restored all the same and
        // "Passmast.bak" stays as it was. The generations move back as one change.
        const FolderLock::Held lock = files.lock_data_files();
        if (!commands.run_command(copy_line(data_file::master_backup, data_file::in_copy_lines::master)))
            return false;
        const bool had_older = files.exists(data_file::older_backup);
        return commands.run_command(
                   copy_line(data_file::in_copy_lines::older_backup, data_file::in_copy_lines::master_backup)) ||
               !had_older;
    });
}

}  // namespace corvamel
