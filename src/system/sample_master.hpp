// Where the sample master file shipped with the program is, for the way on
// of a stop that finds no master file. It is looked for beside the
// installation the program runs from (<prefix>/share/corvamel/PassMast.arc
// for <prefix>/bin/corvamel, whatever the prefix: /usr for the package,
// /usr/local after `make install`, a DESTDIR included), then in the source
// tree it was built from (a program run from its build folder). A path is
// only named when a file is there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvamel {

// For the running program.
std::optional<std::filesystem::path> sample_master_file();

// For a program at `program` (a full path), with `in_source` as the source
// tree's sample.
std::optional<std::filesystem::path> sample_master_file(const std::filesystem::path& program,
                                                        const std::filesystem::path& in_source);

// The command line that copies `sample` into `folder` (empty: the current
// one) as a file of the user's own, mode 0600 since it will hold passwords:
// "install -m 600 /usr/share/corvamel/PassMast.arc .".
std::string sample_copy_command(const std::filesystem::path& sample, const std::filesystem::path& folder);

}  // namespace corvamel
