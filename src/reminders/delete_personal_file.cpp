// Option 3 of the print menu: erases the personal file after copying it to
// "perpass.bak". Writes below the menu without clearing the screen.
#include "commands/command_interpreter.hpp"
#include "console/console.hpp"
#include "console/text_rules.hpp"
#include "files/file_names.hpp"
#include "files/files.hpp"
#include "reminders/reminders.hpp"

namespace corvamel {
namespace {

void show_aborted(Console& console) {
    console.move_to(20, 10);
    console.write_line("Proceedure Abortred");
    console.pause(1);
}

}  // namespace

void delete_personal_file(Console& console, Files& files, CommandInterpreter& commands) {
    console.move_to(18, 10);
    console.write_line("This will erase all of the passwords in ");
    console.move_to(19, 10);
    console.write_text("you personal file, Proceede (Y/N)");
    if (upper(console.read_key()) != "Y") {
        show_aborted(console);
        return;
    }
    // The copy is the only way back to the pairs, so the file is kept when it
    // fails. A missing file is left to delete_file, which reports it. No
    // other copy adds a pair between the copy and the deletion.
    FolderLock::Held lock = files.lock_data_files();
    std::string copy_line = "copy ";
    copy_line += data_file::in_copy_lines::personal;
    copy_line += ' ';
    copy_line += data_file::personal_backup;
    const bool copied = commands.run_command(copy_line);
    if (!copied && files.exists(data_file::personal)) {
        lock.reset();
        show_aborted(console);
        return;
    }
    files.delete_file(data_file::personal);
    lock.reset();
    console.move_to(20, 10);
    console.write_line("Personal Password file has been deleted");
    console.pause(2);
    console.move_to(20, 10);
    console.write_line(std::string(49, ' '));
}

}  // namespace corvamel
