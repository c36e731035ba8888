#include "app/dispatch_table.hpp"

#include "app/main_menu.hpp"
#include "maintenance/backup_master_file.hpp"
#include "maintenance/restore_master_file.hpp"
#include "shell/shell_menu.hpp"

namespace corvamel {

std::span<const MenuEntry> dispatch_table() {
    // In the order the answers are tested; the first equal answer wins.
    static constexpr MenuEntry table[] = {
        {"6", [](Session& s) { shell_menu(s.console, s.files, s.commands); }},
        {"7", [](Session& s) { confirm_exit(s.console); }},
        {"BACKUP", [](Session& s) { backup_master_file(s.console, s.files, s.commands); }},
        {"RESTORE", [](Session& s) { restore_master_file(s.console, s.files, s.commands); }},
    };
    return table;
}

}  // namespace corvamel
