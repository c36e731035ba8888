// Reading one file front to back, as lines or as fields, through a 64 KiB
// buffer.
//
// The data of the file ends at its first byte 26 (the end-of-file mark) or
// at its last byte: nothing behind a mark is ever delivered, and reading
// stops there. Line rules: a carriage return ends a line and takes a line
// feed directly behind it along; a line feed not so taken stays in the
// line, and so does a carriage return directly behind it; bytes 0 are
// dropped. "Directly" means the next byte of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/unique_fd.hpp"

namespace corvamel {

class RecordReader {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    explicit RecordReader(UniqueFd fd);

    // No byte is left, or the next one is the end-of-file mark.
    bool at_end() { return !fill(); }
    // The next line; "Input past end of file" when no byte is left.
    std::string read_line();
    // Passes over the next line by the same rules, keeping nothing.
    void skip_line();
    // The next field, quoted or not; "Input past end of file" when no byte is left.
    std::string read_field();

private:
    // Makes at least one byte of data available; false at the end of the data.
    bool fill() { return pos_ < end_ || refill(); }
    bool refill();
    // The next byte of data, or -1 at the end of the data.
    int peek() { return (pos_ < end_ || fill()) ? static_cast<unsigned char>(buffer_[pos_]) : -1; }
    // The offset in the buffer of the first byte 0, 10 or 13 at or after
    // `from`, or end_ when there is none before the end of the buffered data.
    std::size_t next_line_byte(std::size_t from);
    bool take_plain_line(std::size_t& start, std::size_t& size);
    template <class Keep>
    void scan_line(Keep keep);
    std::string read_quoted_field();
    std::string read_unquoted_field();

    UniqueFd fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    // The block of the buffer whose mask is kept (an offset, a multiple of
    // the block size), and that mask; no block is kept after a refill.
    std::size_t block_ = none;
    std::uint64_t block_mask_ = 0;
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    bool finished_ = false;  // the last byte or a mark has been read: the file is not read again
};

}  // namespace corvamel
