// A small program that runs one writer of the file layer to its end, for
// tests that stop it from outside at chosen system calls (strace) and then
// look at what is on disk.
//
//   files_driver <folder> rewrite <lines>   writes <lines> records "NEWnnnnn" through
//                                           the work file over the master file
//   files_driver <folder> select <lines>    writes <lines> quoted records "NEWnnnnn"
//                                           as the selected-password file
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/fatal.hpp"
#include "files/files.hpp"

namespace {

std::string record(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "NEW%05d", i);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: files_driver <folder> rewrite|select <lines>\n");
        return 2;
    }
    const std::string operation = argv[2];
    const int lines = std::atoi(argv[3]);
    try {
        corvamel::Files files(argv[1]);
        if (operation == "rewrite") {
            const corvamel::FolderLock::Held lock = files.lock_data_files();
            const corvamel::OpenChannel work = files.open_work_file(1, "Sorted.Tmp");
            for (int i = 0; i < lines; ++i) files.append_line(1, record(i));
            files.replace_with_work_file(1, "Sorted.Tmp", "PassMast.arc");
        } else if (operation == "select") {
            const corvamel::OpenChannel selection = files.open_for_writing(1, "Selected.dat");
            for (int i = 0; i < lines; ++i) files.write_quoted_fields(1, {record(i)});
            files.close_all_files();
        } else {
            return 2;
        }
    } catch (const corvamel::FatalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 255;
    }
    return 0;
}
