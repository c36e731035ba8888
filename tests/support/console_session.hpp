// What a menu function runs with in a screen test: a console over a
// scripted back end, and the file layer and the command interpreter over a
// fresh temporary folder.
#pragma once

#include "commands/command_interpreter.hpp"
#include "console/console.hpp"
#include "support/scripted_backend.hpp"
#include "files/files.hpp"
#include "support/test_folder.hpp"

namespace corvamel::testing {

template <class Backend>
struct ConsoleSessionOn {
    TempFolder folder;
    Backend backend;
    Console console{backend};
    Files files{folder.path()};
    CommandInterpreter commands{console, files};
};

using ConsoleSession = ConsoleSessionOn<ScriptedBackend>;

}  // namespace corvamel::testing
