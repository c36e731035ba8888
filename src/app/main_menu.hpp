// Start-up, the main menu and the exit confirmation.
#pragma once

namespace corvamel {

class Console;
struct Session;

[[noreturn]] void start_up(Session& session);
[[noreturn]] void main_menu(Session& session);
void confirm_exit(Console& console);

}  // namespace corvamel
