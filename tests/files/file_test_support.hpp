// What the file-layer tests share: a temporary folder per test, byte-exact
// file checks, the message of a fatal stop, and the rewrite of the master
// file that SORT and CLEAN make.
#pragma once

#include "files/files.hpp"
#include "files/folder_lock.hpp"
#include "support/fatal_message.hpp"
#include "support/test_folder.hpp"

namespace corvamel::testing {

// The master file rewritten as "A", "B": under the folder's lock, through a
// fresh work file put in its place, as SORT does.
inline void rewrite_master_as_a_b(Files& files) {
    const FolderLock::Held lock = files.lock_data_files();
    const OpenChannel work = files.open_work_file(1, "Sorted.Tmp");
    files.append_line(1, "A");
    files.append_line(1, "B");
    files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc");
}

}  // namespace corvamel::testing
