#include "files/line_end.hpp"

#include <cerrno>
#include <string>

#include "core/fatal.hpp"
#include "files/file_errors.hpp"
#include "system/descriptors.hpp"

namespace corvamel {
namespace {

constexpr char carriage_return = 13;
constexpr char line_feed = 10;

// The byte that keeps a run going in front of `byte`.
char partner(char byte) { return byte == carriage_return ? line_feed : carriage_return; }

// Where the run of alternating line feeds and carriage returns that ends
// `data` begins (data.size() when it does not end with one).
std::size_t run_start(std::string_view data) {
    std::size_t k = data.size();
    if (k == 0 || (data[k - 1] != carriage_return && data[k - 1] != line_feed)) return k;
    --k;
    while (k > 0 && data[k - 1] == partner(data[k])) --k;
    return k;
}

bool ends_with_line_end(std::string_view data) {
    if (data.empty()) return true;
    const std::size_t last = data.size() - 1;
    const std::size_t first = run_start(data);
    if (first > last) return false;  // a last line of text, or a byte 0
    // The first byte of the run is taken by the plain rule: a carriage
    // return there ends a line, a line feed there stays in it. Each byte
    // after it is the other way round from the one before: a carriage return
    // behind a line feed that stayed ends nothing, a line feed behind a
    // carriage return that ended a line is part of that line end.
    const bool as_first = (last - first) % 2 == 0;
    return data[last] == carriage_return ? as_first : !as_first;
}

}  // namespace

std::string_view line_end_owed(std::string_view data) {
    using namespace std::string_view_literals;
    if (ends_with_line_end(data)) return {};
    // Not a line end, so a line feed there stayed in the line.
    if (data.back() == line_feed) return "\0\r\n"sv;
    return "\r\n"sv;
}

std::string_view line_end_owed(int fd, FileOffset size) {
    std::string tail;  // the end of the data, read backwards a block at a time
    FileOffset from = size;
    static constexpr FileOffset block = 256;
    for (;;) {
        const FileOffset begin = from > block ? from - block : 0;
        std::string part(static_cast<std::size_t>(from - begin), '\0');
        // Cut short meanwhile: what is there counts.
        const long got = pread_all(fd, part.data(), part.size(), begin);
        if (got < 0) throw FatalError(file_error_message(errno));
        part.resize(static_cast<std::size_t>(got));
        tail.insert(0, part);
        from = begin;
        // Enough once the run has a byte in front of it, or reaches the start.
        if (from == 0 || run_start(tail) > 0) return line_end_owed(tail);
    }
}

}  // namespace corvamel
