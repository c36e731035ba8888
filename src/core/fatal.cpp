#include "core/fatal.hpp"

#include <cstdio>
#include <cstdint>
#include <string_view>

namespace corvamel {

std::string FatalError::location() const {
    // The file part is a 16-bit FNV-1a hash of the source file's base name:
    // stable across build folders, different enough to tell the files apart.
    std::string_view file = where_.file_name();
    if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
    const unsigned file_code = (hash ^ (hash >> 16)) & 0xFFFFu;
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", file_code, where_.line & 0xFFFFu);
    return text;
}

std::string FatalError::with_way_on(std::string cause, std::string_view way_on) {
    if (way_on.empty()) return cause;
    if (!cause.empty()) cause += cause.back() == '.' ? " " : ". ";
    cause += way_on;
    return cause;
}

std::string stderr_report(const FatalError& error) {
    std::string report = "corvamel: ";
    report += error.what();
    report += " in module CORVAMEL at address " + error.location() + "\n";
    if (!error.cause().empty()) {
        report += "corvamel: ";
        report += error.what();
        report += ": " + error.cause() + "\n";
    }
    return report;
}

}  // namespace corvamel
