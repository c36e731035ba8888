// Start-up, the main menu and the exit confirmation.
#pragma once

namespace corvamel {

class Console;
struct Session;

enum class AfterOperation;

// Both return when the user has confirmed the exit.
void start_up(Session& session);
void main_menu(Session& session);
AfterOperation confirm_exit(Console& console);

}  // namespace corvamel
