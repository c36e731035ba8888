/*
 * Resolves fixture paths on disk and manages a temporary folder whose lifetime is tied to its
 * object.
 */
#include "support/fixtures.hpp"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace corvamel::bench {

std::filesystem::path fixture(std::string_view name) {
    const char* env = std::getenv("CORVAMEL_BENCH_FIXTURES");
    // An empty variable counts as unset; testing the pointer first keeps a null from being
    // dereferenced.
    std::filesystem::path path = std::filesystem::path(env && *env ? env : CORVAMEL_FIXTURE_DIR) / name;
    return std::filesystem::exists(path) ? path : std::filesystem::path();
}

std::string missing_fixture(std::string_view name) {
    return "fixture " + std::string(name) + " missing: run corvamel_make_fixtures " CORVAMEL_FIXTURE_DIR;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the six X's in place, so path_ is taken from the pattern only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvamel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::put_master(const std::filesystem::path& source) const {
    std::filesystem::copy_file(source, path_ / "PassMast.arc", std::filesystem::copy_options::overwrite_existing);
}

}  // namespace corvamel::bench
