// The text of a screen (ScriptedBackend::screens(), screen_text()) taken
// apart into its rows, and rows built the way it shows them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvamel::testing {

// The lines of a screen's text; [0] is row 1.
inline std::vector<std::string> lines_of(const std::string& screen) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(screen.substr(start, end - start));
    return lines;
}

// Row `row` (1-25) of a screen's text; "" past its end.
inline std::string line_of(const std::string& screen, int row) {
    const std::vector<std::string> lines = lines_of(screen);
    return row >= 1 && static_cast<std::size_t>(row) <= lines.size() ? lines[static_cast<std::size_t>(row - 1)] : "";
}

// Text placed at a 1-based column, as a row of the screen text shows it.
inline std::string at_column(int column, const std::string& text) {
    return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

}  // namespace corvamel::testing
