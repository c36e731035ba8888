// The built-in "copy SOURCE TARGET" of the command interpreter. Names
// without a folder part are found as the file layer finds them (exact name
// first, then ignoring letter case; a new file gets the name's first
// written form). The copy replaces the target in one step through the file
// layer (files/atomic_replace.hpp), under the folder's lock, so the target
// is either the old file or the whole new one, never half written, under
// the lock of the folder it is written in too. A new target gets mode 0600,
// a replaced one keeps its mode (but for another user's file, which gives
// way to one of mode 0600). A link in a target's place is followed to the
// file it names, except for the data files' names, whose links are replaced
// (the master file's is followed when the owner of the file it names made
// it, files/write_targets.hpp); a source or a target that is not a regular
// file (a named pipe, a device) is refused.
//
// Messages go to the screen as the PC command interpreter wrote them:
// "        1 file(s) copied.", or the reason and "        0 file(s) copied.".
#pragma once

#include <string_view>

namespace corvamel {

class Console;
class Files;

// True when `text` is a copy command line: its first word is "copy" in any
// letter case.
bool is_copy_command(std::string_view text);

// Runs the copy command line `text`; true when the file was copied.
bool run_copy_command(Console& console, Files& files, std::string_view text);

}  // namespace corvamel
