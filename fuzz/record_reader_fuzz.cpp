// Any file through the record readers: count_records agrees with a
// read_record_line pass, next_record_line gives the same lines,
// read_fields always makes progress, nothing crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/fatal.hpp"
#include "files/files.hpp"

namespace {

std::filesystem::path folder() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("corvamel-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(folder() / "PassMast.arc", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    corvamel::Files files(folder());
    int counted = -1;
    try {
        counted = files.count_records("PassMast.arc");
    } catch (const corvamel::FatalError&) {
        // Overflow past 32,767 lines.
    }
    std::vector<std::string> lines;
    const corvamel::OpenChannel master = files.open_for_reading(1, "PassMast.arc");
    try {
        while (!files.end_of_file(1)) lines.push_back(files.read_record_line(1));
    } catch (const corvamel::FatalError&) {
        std::abort();  // end_of_file said a line was there
    }
    files.close_all_files();
    if (counted >= 0 && counted != static_cast<int>(lines.size())) std::abort();

    const corvamel::OpenChannel master_again = files.open_for_reading(1, "PassMast.arc");
    std::size_t next = 0;
    std::string_view line;
    while (files.next_record_line(1, line))
        if (next >= lines.size() || line != lines[next++]) std::abort();
    if (next != lines.size()) std::abort();
    files.close_all_files();

    const corvamel::OpenChannel master_once_more = files.open_for_reading(1, "PassMast.arc");
    try {
        for (int guard = 0; !files.end_of_file(1); ++guard) {
            if (guard > static_cast<int>(size) + 1) std::abort();  // no progress
            files.read_fields(1, 1);
        }
    } catch (const corvamel::FatalError&) {
        // A quoted field may run into the end of the data.
    }
    files.close_all_files();
    return 0;
}
