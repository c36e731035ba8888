/*
 * Finds the sample file and builds the shell command that copies it. The overload without
 * arguments resolves the running program's path and hands it to the other, which tries the
 * installed place first and the source tree second.
 */
#include "system/sample_master.hpp"

#include <system_error>

namespace corvamel {
namespace {

bool is_file(const std::filesystem::path& path) {
    // The error_code overload does not throw, so a path that cannot be examined counts as no file.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A path as a shell command line takes it: as it is when it holds only
// characters no shell treats specially, else in single quotes.
std::string shell_word(const std::string& text) {
    // Empty text is not plain: it must become '' or the shell would drop the argument.
    const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789/._+-") == std::string::npos;
    if (plain) return text;
    std::string quoted(1, '\'');
    for (const char c : text) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace

std::optional<std::filesystem::path> sample_master_file(const std::filesystem::path& program,
                                                        const std::filesystem::path& in_source) {
    if (!program.empty()) {
        const std::filesystem::path installed = (program.parent_path() / CORVAMEL_SAMPLE_FROM_PROGRAM).lexically_normal();
        if (is_file(installed)) return installed;
    }
    if (!in_source.empty() && is_file(in_source)) return in_source.lexically_normal();
    return std::nullopt;
}

std::string sample_copy_command(const std::filesystem::path& sample, const std::filesystem::path& folder) {
    std::string command = "install -m 600 ";
    command += shell_word(sample.string());
    command += ' ';
    command += shell_word(folder.empty() ? "." : folder.string());
    return command;
}

std::optional<std::filesystem::path> sample_master_file() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, an empty path skips the installed place and leaves only the
    // source tree.
    return sample_master_file(error ? std::filesystem::path() : program, CORVAMEL_SAMPLE_IN_SOURCE);
}

}  // namespace corvamel
