#include "maintenance/backup_master_file.hpp"

#include "commands/command_interpreter.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "maintenance/copy_routine.hpp"

namespace corvamel {

void backup_master_file(Console& console, Files& files, CommandInterpreter& commands) {
    run_copy_routine(console, "Backup", "Backing Up Files to Passmast.bak", [&] {
        // The older generation is saved before the newer one is overwritten;
        // when that fails the newer one must stay. With no "Passmast.bak" yet
        // (the first backup) there is nothing to save, and the copy's own
        // message says so. The generations move on as one change.
        const FolderLock::Held lock = files.lock_data_files();
        const bool had_backup = files.exists(data_file::master_backup);
        if (!commands.run_command(copy_line(data_file::master_backup, data_file::older_backup)) && had_backup)
            return false;
        return commands.run_command(
            copy_line(data_file::in_copy_lines::master, data_file::in_copy_lines::master_backup));
    });
}

}  // namespace corvamel
