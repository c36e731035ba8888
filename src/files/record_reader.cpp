#include "files/record_reader.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "core/fatal.hpp"
#include "files/byte_scan.hpp"
#include "files/end_mark_scan.hpp"
#include "files/file_errors.hpp"
#include "system/descriptors.hpp"

namespace corvamel {

namespace {

constexpr char carriage_return = 13;
constexpr char line_feed = 10;

[[noreturn, gnu::cold]] void past_end(const std::filesystem::path& path) {
    throw FatalError("Input past end of file", file_cause(path, "read past its last line"));
}

}  // namespace

// ---- the buffer and its marks -----------------------------------------------

// The buffer has a block's worth of room behind it, so that the marks of
// its last block can be taken whatever the amount of data in it. It is not
// cleared when made (a page fault and a clear of its pages at every open):
// refill() clears the block behind the data, the only bytes read that a
// read did not write. Nor is anything else a reader takes over from
// another: each fill writes the marks, the index and the quiet map of its
// bytes before they are read.
RecordReader::RecordReader(UniqueFd fd, std::filesystem::path path, SpareBuffers* spare)
    : fd_(std::move(fd)), spare_(spare), path_(std::move(path)) {
    if (spare_ && *spare_) {
        Buffers& taken = **spare_;
        buffer_ = std::move(taken.data);
        line_marks_ = std::move(taken.line_marks);
        line_index_ = std::move(taken.line_index);
        quiet_groups_ = std::move(taken.quiet_groups);
        spare_->reset();
        return;
    }
    buffer_.reset(new char[buffer_size + line_byte_block]);
    line_marks_ = std::make_unique_for_overwrite<std::uint64_t[]>(mark_words);
    line_index_ = std::make_unique_for_overwrite<std::uint32_t[]>(index_capacity);
    quiet_groups_ = std::make_unique<std::uint64_t[]>(quiet_map_words(buffer_size));
}

RecordReader::~RecordReader() {
    if (spare_)
        *spare_ = Buffers{std::move(buffer_), std::move(line_marks_), std::move(line_index_), std::move(quiet_groups_)};
}

bool RecordReader::refill() {
    if (finished_) return false;
    const long got = read_some(fd_.get(), buffer_.get(), buffer_size);
    if (got < 0) throw FatalError(file_error_message(errno), file_cause(path_, errno));
    pos_ = 0;
    end_ = static_cast<std::size_t>(got);
    std::memset(buffer_.get() + end_, 0, line_byte_block);
    walk_pos_ = none;
    index_pos_ = none;
    if (got == 0) {
        finished_ = true;
        std::fill_n(quiet_groups_.get(), quiet_map_words(buffer_size), 0);
    } else if (const std::size_t mark = find_end_mark(buffer_.get(), end_, quiet_groups_.get()); mark < end_) {
        end_ = mark;
        finished_ = true;
    }
    if (finished_) fd_.reset();
    marked_from_ = marked_to_ = 0;
    return end_ > 0;
}

void RecordReader::mark_line_bytes(std::size_t first_word) {
    const std::size_t last_word = end_ >> 6;
    const std::size_t stop = std::min(first_word + words_marked_at_once, last_word + 1);
    // A quiet group holds no line byte: its four words are 0.
    for (std::size_t word = first_word; word < stop; ++word)
        line_marks_[word] =
            quiet_group_at(quiet_groups_.get(), word << 6) ? 0 : line_byte_mask(buffer_.get() + (word << 6));
    if (stop == last_word + 1) {
        // Nothing behind the data counts, and its end is marked, so that
        // every walk stops there.
        const std::uint64_t end_bit = std::uint64_t{1} << (end_ & 63);
        line_marks_[last_word] = (line_marks_[last_word] & (end_bit - 1)) | end_bit;
    }
    marked_from_ = first_word;
    marked_to_ = stop;
}

// ---- the rules: the reference -----------------------------------------------

template <class Keep>
void RecordReader::scan_line(Keep keep) {
    if (!fill()) past_end(path_);
    bool after_line_feed = false;  // the last byte read was a line feed that stayed in the line
    for (;;) {
        if (pos_ == end_ && !fill()) return;
        const std::size_t stop = next_line_byte();
        if (stop != pos_) {
            keep(buffer_.get() + pos_, stop - pos_);
            after_line_feed = false;
        }
        pos_ = stop;
        if (pos_ == end_) continue;
        const char byte = buffer_[pos_++];
        if (byte == 0) {
            after_line_feed = false;
        } else if (byte == line_feed) {
            keep(&byte, 1);
            after_line_feed = true;
        } else if (after_line_feed) {  // a carriage return behind a kept line feed
            keep(&byte, 1);
            after_line_feed = false;
        } else {
            if (peek() == line_feed) ++pos_;
            return;
        }
    }
}

std::string RecordReader::read_line_by_rules() {
    std::string line;
    read_line_by_rules_into(line);
    return line;
}

void RecordReader::read_line_by_rules_into(std::string& line) {
    scan_line([&line](const char* bytes, std::size_t count) { line.append(bytes, count); });
}

void RecordReader::skip_line_by_rules() {
    scan_line([](const char*, std::size_t) {});
}

// ---- the fast paths ---------------------------------------------------------

bool RecordReader::next_line_unindexed(std::string_view& line) {
    if (fill() && index_plain_lines() > 0) return next_line(line);
    std::size_t start, size;
    if (take_plain_line(start, size)) {
        line = std::string_view(buffer_.get() + start, size);
        return true;
    }
    if (!fill()) return false;
    line_.clear();
    read_line_by_rules_into(line_);
    line = line_;
    return true;
}

// From a block that starts a group, the quiet groups from there on (the
// inside of a long line) are passed over on their bits in the quiet map,
// 64 at a look. Quiet groups lie whole in front of end_, and the map's bits
// past them are clear, so the look stops at end_ at the latest.
std::size_t RecordReader::past_quiet_groups(std::size_t block) const {
    if (block % quiet_group != 0) return block;
    std::size_t group = block / quiet_group;
    for (;;) {
        const std::uint64_t busy = ~quiet_groups_[group / 64] >> (group % 64);
        if (busy != 0) return (group + static_cast<std::size_t>(__builtin_ctzll(busy))) * quiet_group;
        group = (group / 64 + 1) * 64;
    }
}

// As skip_plain_lines, block by block, but keeping where each line ends.
// Each block's carriage returns are taken out of its mask eight at a time
// whatever their number (a line holds about ten bytes, a block about six
// lines), so that the loop's branches do not depend on the lines' lengths;
// the entries written past the block's own are overwritten by the next.
std::size_t RecordReader::index_plain_lines() {
    index_pos_ = pos_;
    index_next_ = 0;
    index_count_ = 0;
    std::size_t block = pos_ & ~static_cast<std::size_t>(line_byte_block - 1);
    if (block + line_byte_block >= end_) return 0;  // a whole block, and the byte behind it
    std::size_t count = 0;
    auto list = [&](std::uint64_t returns) {
        std::uint32_t* out = line_index_.get() + count;
        constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
        auto take = [&](std::size_t i) {
            // The top bit keeps the count defined once the bits run out, without a branch.
            const auto bit = static_cast<std::size_t>(__builtin_ctzll(returns | top_bit));
            out[i] = static_cast<std::uint32_t>(block + bit);
            returns &= returns - 1;
        };
        const std::size_t ends = bit_count(returns);
        assert(count + std::max<std::size_t>(ends, 8) <= index_capacity);
        for (std::size_t i = 0; i < 8; ++i) take(i);
        if (ends > 8) [[unlikely]]
            for (std::size_t i = 8; i < ends; ++i) take(i);
        count += ends;
    };
    // A carriage return that ends the block takes the line feed behind it.
    auto closes = [&](std::uint64_t returns) {
        return (returns >> 63) == 0 || buffer_[block + line_byte_block] == line_feed;
    };

    // The first block from pos_ on: the bytes in front of it do not count.
    const std::uint64_t from_here = ~std::uint64_t{0} << (pos_ - block);
    const LineByteMasks masks = line_byte_masks(buffer_.get() + block);
    std::uint64_t returns = masks.carriage_returns & from_here;
    const bool plain = (masks.zeros & from_here) == 0 && (masks.line_feeds & from_here) == (returns << 1);
    if (!plain || !closes(returns)) return 0;
    list(returns);
    // A block holds at most 32 line ends: each carriage return has its line feed.
    for (block += line_byte_block; block + line_byte_block < end_; block += line_byte_block) {
        // Behind a block without a line end, a long line may go on: the
        // blocks inside it are passed over on a look at their least byte.
        // (Behind a carriage return that ends its block comes its line
        // feed, and the block that starts with it is not quiet.)
        if (returns == 0) {
            block = past_quiet_groups(block);
            if (block + line_byte_block >= end_) break;
        }
        if (count + line_byte_block / 2 > index_capacity) break;
        if (!plain_line_block(buffer_.get() + block, returns) || !closes(returns)) break;
        list(returns);
    }
    index_count_ = count;
    return count;
}

// Block by block, 64 bytes at a time: a block whose line feeds are exactly
// the bytes behind its carriage returns, with no byte 0, holds one line end
// per carriage return, and no rule but the plain one applies in it.
std::size_t RecordReader::skip_plain_lines(std::size_t limit) {
    std::size_t block = pos_ & ~static_cast<std::size_t>(line_byte_block - 1);
    std::uint64_t from_here = ~std::uint64_t{0} << (pos_ - block);  // pos_ starts a line
    std::uint64_t carried = 0;  // a carriage return ended the last block; its line feed starts this one
    std::size_t lines = 0;
    std::size_t resume = pos_;
    bool line_goes_on = false;  // the last block held no line end
    while (block + line_byte_block < end_) {  // a whole block, and the byte behind it
        // Behind a block without a line end, the quiet blocks of a long line
        // are passed over on a look at their least byte.
        if (line_goes_on) {
            block = past_quiet_groups(block);
            if (block + line_byte_block >= end_) break;
        }
        const LineByteMasks masks = line_byte_masks(buffer_.get() + block);
        const std::uint64_t returns = masks.carriage_returns & from_here;
        if ((masks.zeros & from_here) != 0 || (masks.line_feeds & from_here) != ((returns << 1) | carried)) break;
        const std::uint64_t carries = returns >> 63;
        if (carries != 0 && buffer_[block + line_byte_block] != line_feed) break;
        const auto ends = static_cast<std::size_t>(bit_count(returns));
        if (lines + ends > limit) break;
        lines += ends;
        if (returns != 0) resume = block + static_cast<std::size_t>(63 - __builtin_clzll(returns)) + 2;
        carried = carries;
        line_goes_on = returns == 0;
        from_here = ~std::uint64_t{0};
        block += line_byte_block;
    }
    pos_ = resume;
    return lines;
}

// ---- fields -----------------------------------------------------------------

std::string RecordReader::read_field() {
    if (!fill()) past_end(path_);
    while (peek() == ' ') ++pos_;
    if (peek() == '"') {
        ++pos_;
        return read_quoted_field();
    }
    return read_unquoted_field();
}

std::string RecordReader::read_quoted_field() {
    std::string field;
    int byte;
    while ((byte = peek()) >= 0) {
        ++pos_;
        if (byte == '"') {
            while (peek() == ' ') ++pos_;
            const int next = peek();
            if (next == ',') {
                ++pos_;
            } else if (next == carriage_return) {
                ++pos_;
                if (peek() == line_feed) ++pos_;
            }
            return field;
        }
        if (byte != 0) field.push_back(static_cast<char>(byte));
    }
    return field;
}

std::string RecordReader::read_unquoted_field() {
    std::string field;
    bool after_line_feed = false;  // the last byte read was a dropped line feed
    int byte;
    while ((byte = peek()) >= 0) {
        ++pos_;
        if (byte == ',') break;
        if (byte == carriage_return) {
            if (after_line_feed) {
                after_line_feed = false;
                continue;
            }
            if (peek() == line_feed) ++pos_;
            break;
        }
        after_line_feed = byte == line_feed;
        if (byte != line_feed && byte != 0) field.push_back(static_cast<char>(byte));
    }
    const std::size_t first = field.find_first_not_of(" \t\n");
    if (first == std::string::npos) return {};
    const std::size_t last = field.find_last_not_of(' ');
    return field.substr(first, last - first + 1);
}

}  // namespace corvamel
