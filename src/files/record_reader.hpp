// Reading one file front to back, as lines or as fields, through a 256 KiB
// buffer (a quarter of the fewer reads of 64 KiB: a tenth off a pass over a
// large file in the page cache, where most of the time is the copy out of
// it and the work of each read).
//
// The data of the file ends at its first byte 26 (the end-of-file mark) or
// at its last byte: nothing behind a mark is ever delivered, and reading
// stops there. Line rules: a carriage return ends a line and takes a line
// feed directly behind it along; a line feed not so taken stays in the
// line, and so does a carriage return directly behind it; bytes 0 are
// dropped. "Directly" means the next byte of the file.
//
// The reference is read_line_by_rules: the rules above, byte by byte, from
// one byte 0, 10 or 13 to the next. It finds those by walking the marks of
// the buffer (line_marks_: one bit per byte, set on 0, 10 and 13, made a
// kilobyte at a time as the walk reaches it, see byte_scan.hpp). Every line
// can be read that way, and every other way must give the same lines.
//
// The fast paths, each tried first by the function that takes a line, which
// falls back to the rules where its path does not apply (a line end split
// by the buffer's edge, a lone line feed, a byte 0):
// - take_plain_line (read_line, skip_line, next_line): a line that lies
//   whole in the buffer and ends with a carriage return costs a few bit
//   operations and one copy;
// - the line index (next_line): the ends of up to a thousand plain lines
//   ahead, listed at a time (line_index_; a plain line ends with carriage
//   return and line feed and holds no byte 0 or line feed), so that taking
//   a line is a look-up with no branch that depends on the data, and no
//   copy;
// - skip_plain_lines (counting): whole blocks of plain lines passed over
//   on their masks alone.
// Each fill of the buffer is looked at once for the end-of-file mark, and
// that look also notes the groups of 256 bytes that hold no byte a rule
// cares about (end_mark_scan.hpp): inside a long line, the line index, the
// count and the marks pass over them on a bit each.
// The tests read every fixture and random files each way and by the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "system/unique_fd.hpp"

namespace corvamel {

class RecordReader {
public:
    static constexpr std::size_t buffer_size = 256 * 1024;

    // The buffer and the maps of a reader, left by one that is done with
    // them for the next to take: a file read twice (a count, then the scan)
    // then finds and touches their pages once, not twice.
    struct Buffers {
        std::unique_ptr<char[]> data;
        std::unique_ptr<std::uint64_t[]> line_marks;
        std::unique_ptr<std::uint32_t[]> line_index;
        std::unique_ptr<std::uint64_t[]> quiet_groups;
    };
    using SpareBuffers = std::optional<Buffers>;

    // `path` is the file, named in the cause of a failure. With `spare`,
    // the reader takes its buffers from there when there are some, and
    // leaves them there when it is done; `spare` outlives the reader.
    explicit RecordReader(UniqueFd fd, std::filesystem::path path = {}, SpareBuffers* spare = nullptr);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // No byte is left, or the next one is the end-of-file mark.
    bool at_end() { return !fill(); }
    // The next line; "Input past end of file" when no byte is left.
    // Fast path: take_plain_line; otherwise the rules.
    std::string read_line() {
        std::size_t start, size;
        if (take_plain_line(start, size)) return short_text(buffer_.get() + start, size);
        return read_line_by_rules();
    }
    // The next line by the same rules as a view, or false where at_end()
    // would be true. The view points into the buffer, or for a line that
    // needs the byte-by-byte rules into a text the reader keeps, and holds
    // until the next read: no text is made for a line. Fast path: the line
    // index; otherwise next_line_unindexed.
    bool next_line(std::string_view& line) {
        if (pos_ == index_pos_ && index_next_ < index_count_) [[likely]] {
            const std::size_t stop = line_index_[index_next_++];
            line = std::string_view(buffer_.get() + pos_, stop - pos_);
            pos_ = index_pos_ = stop + 2;
            return true;
        }
        return next_line_unindexed(line);
    }
    // Passes over the next line by the same rules, keeping nothing.
    void skip_line() {
        std::size_t start, size;
        if (!take_plain_line(start, size)) skip_line_by_rules();
    }
    // Passes over as many lines as it can, up to `limit`, where the buffer
    // holds them whole and every line ends with carriage return and line
    // feed; says how many. 0 means the next line needs skip_line.
    std::size_t skip_plain_lines(std::size_t limit);
    // The reference: the next line by the rules alone, byte by byte, with
    // none of the fast paths; "Input past end of file" when no byte is left.
    std::string read_line_by_rules();

    // The next field, quoted or not; "Input past end of file" when no byte is left.
    std::string read_field();

private:
    static constexpr std::size_t mark_words = buffer_size / 64 + 1;
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // Lines of up to 15 bytes fit in a string's own storage. Every line is
    // begun as a block of 15 bytes (the buffer has room behind every line
    // start), a copy of fixed size that the compiler does in place, and then
    // cut or extended: no call, and no branch on lengths that change from
    // line to line.
    static std::string short_text(const char* bytes, std::size_t size) {
        std::string text(bytes, 15);  // one object, returned in place
        if (size <= 15)
            text.resize(size);
        else
            text.append(bytes + 15, size - 15);
        return text;
    }

    // ---- the buffer and its marks

    // Makes at least one byte of data available; false at the end of the data.
    bool fill() { return pos_ < end_ || refill(); }
    bool refill();
    void mark_line_bytes(std::size_t first_word);
    // The next byte of data, or -1 at the end of the data.
    int peek() { return (pos_ < end_ || fill()) ? static_cast<unsigned char>(buffer_[pos_]) : -1; }

    // The offset of the first byte 0, 10 or 13 at or after pos_, or end_
    // when there is none in the buffered data. Leaves the bit walk there.
    std::size_t next_line_byte() {
        if (walk_pos_ != pos_) {
            walk_word_ = pos_ >> 6;
            if (walk_word_ < marked_from_ || walk_word_ >= marked_to_) mark_line_bytes(walk_word_);
            walk_bits_ = line_marks_[walk_word_] & (~std::uint64_t{0} << (pos_ & 63));
            walk_pos_ = pos_;
        }
        while (walk_bits_ == 0) next_walk_word();
        return (walk_word_ << 6) + static_cast<std::size_t>(__builtin_ctzll(walk_bits_));
    }
    // Moves the walk on to the next word; the mark on end_ ends every walk.
    void next_walk_word() {
        if (++walk_word_ == marked_to_) mark_line_bytes(walk_word_);
        walk_bits_ = line_marks_[walk_word_];
    }

    // ---- the fast paths

    // Takes the next line when it lies whole in the buffer and ends with a
    // carriage return that is not the last buffered byte.
    bool take_plain_line(std::size_t& start, std::size_t& size) {
        if (pos_ >= end_) return false;
        const std::size_t stop = next_line_byte();
        if (stop + 1 >= end_ || buffer_[stop] != '\r') return false;
        start = pos_;
        size = stop - pos_;
        walk_bits_ &= walk_bits_ - 1;
        pos_ = stop + 1;
        if (buffer_[pos_] == '\n') {  // its mark is the next one
            while (walk_bits_ == 0) next_walk_word();
            walk_bits_ &= walk_bits_ - 1;
            ++pos_;
        }
        walk_pos_ = pos_;
        return true;
    }
    // Takes a line by the plain-line paths or the rules, listing the plain
    // lines ahead where it can.
    bool next_line_unindexed(std::string_view& line);
    // Lists the plain lines from pos_ on in line_index_; says how many.
    std::size_t index_plain_lines();
    // The first block from `block` on that is not inside a quiet group.
    std::size_t past_quiet_groups(std::size_t block) const;

    // ---- the rules

    void read_line_by_rules_into(std::string& line);
    void skip_line_by_rules();
    template <class Keep>
    void scan_line(Keep keep);

    std::string read_quoted_field();
    std::string read_unquoted_field();

    UniqueFd fd_;
    std::unique_ptr<char[]> buffer_;
    // Bit i: byte i of the buffer is 0, 10 or 13; bit end_ set. Only the
    // words marked (below) are ever read, so they are not cleared when made.
    std::unique_ptr<std::uint64_t[]> line_marks_;
    // line_marks_ holds the marks of the words marked_from_ to marked_to_
    // (not included) of the buffer: they are made as the walk reaches them,
    // a kilobyte at a time, since next_line may take most lines without it.
    static constexpr std::size_t words_marked_at_once = 16;
    std::size_t marked_from_ = 0;
    std::size_t marked_to_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    // Where the bit walk stands: walk_bits_ holds the marks of word
    // walk_word_ at or after walk_pos_. It is taken up again at pos_ when
    // the byte-by-byte rules have moved on.
    std::size_t walk_pos_ = none;
    std::size_t walk_word_ = 0;
    std::uint64_t walk_bits_ = 0;
    // The carriage returns that end the plain lines ahead, from index_pos_ on:
    // the next one is line_index_[index_next_], an offset in the buffer. A
    // refill or a read by another way (pos_ moved elsewhere) leaves the list
    // unused.
    static constexpr std::size_t index_capacity = 1024;
    static_assert(buffer_size <= (std::size_t{1} << 32), "the line index keeps offsets in the buffer in 32 bits");
    std::unique_ptr<std::uint32_t[]> line_index_;
    std::size_t index_pos_ = none;
    std::size_t index_next_ = 0;
    std::size_t index_count_ = 0;
    // Bit g: bytes 256 g to 256 g + 255 of the buffer hold no byte below 27
    // (end_mark_scan.hpp), as the refill found them.
    std::unique_ptr<std::uint64_t[]> quiet_groups_;
    SpareBuffers* spare_;
    std::string line_;  // the last line next_line gave by the byte-by-byte rules
    bool finished_ = false;  // the last byte or a mark has been read: the file is not read again
    std::filesystem::path path_;
};

}  // namespace corvamel
