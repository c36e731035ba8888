#include "files/record_reader.hpp"

#include <cerrno>
#include <cstring>

#include "console/fatal.hpp"
#include "files/byte_scan.hpp"
#include "files/file_errors.hpp"

namespace corvamel {

namespace {

constexpr char carriage_return = 13;
constexpr char line_feed = 10;
constexpr char end_of_file_mark = 26;

[[noreturn]] void past_end() { throw FatalError("Input past end of file"); }

}  // namespace

RecordReader::RecordReader(UniqueFd fd) : fd_(std::move(fd)), buffer_(new char[buffer_size]) {}

bool RecordReader::fill() {
    if (pos_ < end_) return true;
    if (finished_) return false;
    ssize_t got;
    do {
        got = ::read(fd_.get(), buffer_.get(), buffer_size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw FatalError(file_error_message(errno));
    pos_ = 0;
    end_ = static_cast<std::size_t>(got);
    if (got == 0) {
        finished_ = true;
    } else if (const void* mark = std::memchr(buffer_.get(), end_of_file_mark, end_)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get());
        finished_ = true;
    }
    if (finished_) fd_.reset();
    return end_ > 0;
}

bool RecordReader::at_end() { return !fill(); }

template <class Keep>
void RecordReader::scan_line(Keep keep) {
    if (!fill()) past_end();
    bool after_line_feed = false;  // the last byte read was a line feed that stayed in the line
    for (;;) {
        if (pos_ == end_ && !fill()) return;
        const char* start = buffer_.get() + pos_;
        const char* stop = find_line_byte(start, buffer_.get() + end_);
        if (stop != start) {
            keep(start, static_cast<std::size_t>(stop - start));
            after_line_feed = false;
        }
        pos_ = static_cast<std::size_t>(stop - buffer_.get());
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

std::string RecordReader::read_line() {
    std::string line;
    scan_line([&line](const char* bytes, std::size_t count) { line.append(bytes, count); });
    return line;
}

void RecordReader::skip_line() {
    scan_line([](const char*, std::size_t) {});
}

std::string RecordReader::read_field() {
    if (!fill()) past_end();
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
