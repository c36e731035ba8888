/*
 * Maps each main-menu answer to a small function that picks from the session the objects its
 * operation needs and tells the menu loop whether to carry on.
 */
#include "app/dispatch_table.hpp"

#include "app/main_menu.hpp"
#include "maintenance/backup_master_file.hpp"
#include "maintenance/clean_master_file.hpp"
#include "maintenance/restore_master_file.hpp"
#include "maintenance/sort_master_file.hpp"
#include "passwords/passwords.hpp"
#include "reminders/reminders.hpp"
#include "shell/shell_menu.hpp"

namespace corvamel {

// Entry 7 alone can end the program, since it passes on what confirm_exit returns; the others give
// back_to_menu whatever their operation did.
std::span<const MenuEntry> dispatch_table() {
    // In the order the answers are tested; the first equal answer wins.
    constexpr AfterOperation back = AfterOperation::back_to_menu;
    // Answers must be spelled in capitals here: the soft key text "Sort\r" reaches the comparison
    // as "SORT", so an entry "Sort" would never match.
    static constexpr MenuEntry table[] = {
        {"1", [](Session& s) { search_passwords(s.console, s.files); return back; }},
        {"2", [](Session& s) { suggest_random_password(s.console, s.files, s.random); return back; }},
        {"3", [](Session& s) { list_passwords(s.console, s.files); return back; }},
        {"4", [](Session& s) { add_passwords(s.console, s.files); return back; }},
        {"5", [](Session& s) { print_menu(s.console, s.files, s.printer, s.commands); return back; }},
        {"6", [](Session& s) { shell_menu(s.console, s.commands); return back; }},
        {"7", [](Session& s) { return confirm_exit(s.console); }},
        {"SORT", [](Session& s) { sort_master_file(s.console, s.files); return back; }},
        {"BACKUP", [](Session& s) { backup_master_file(s.console, s.files, s.commands); return back; }},
        {"RESTORE", [](Session& s) { restore_master_file(s.console, s.files, s.commands); return back; }},
        {"CLEAN", [](Session& s) { clean_master_file(s.console, s.files); return back; }},
    };
    // The span only points at the table, which must stay static to outlive this call.
    return table;
}

}  // namespace corvamel
