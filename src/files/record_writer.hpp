// Writing one file through a 64 KiB buffer, in one of two ways:
//
// - appending: bytes go to an open file from a start position; a write that
//   fails cuts the file back to that position, so a full disk leaves the file
//   as every reader saw it before.
// - replacing: bytes go to a ReplacementFile (files/atomic_replace.hpp),
//   which takes the target's place when the writer is closed, so the target
//   holds its old content or the whole new content, never a part.
//
// A write that fails closes the writer and throws WriteFailure.
#pragma once

#include <sys/types.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "core/unique_fd.hpp"
#include "files/atomic_replace.hpp"

namespace corvamel {

class RecordWriter {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    // With `line_end_owed`, a carriage return and line feed go in front of
    // the first bytes written: the file's last line had none.
    RecordWriter(UniqueFd fd, off_t start, bool line_end_owed = false);
    explicit RecordWriter(ReplacementFile replacement);
    ~RecordWriter();  // closes as close() does; a failure there has no one to go to
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // The bytes are copied into the buffer, where they fit, without a call.
    void write(std::string_view bytes) {
        if (!line_end_owed_ && bytes.size() <= buffer_size - used_) [[likely]] {
            if (!bytes.empty()) std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
            return;
        }
        write_through(bytes);
    }
    // The text and a carriage return and line feed: the same bytes, and the
    // same writes to the file, as write(text) and then write("\r\n").
    void write_line(std::string_view text) {
        if (!line_end_owed_ && text.size() + 2 <= buffer_size - used_) [[likely]] {
            char* out = buffer_.get() + used_;
            if (!text.empty()) std::memcpy(out, text.data(), text.size());
            out[text.size()] = '\r';
            out[text.size() + 1] = '\n';
            used_ += text.size() + 2;
            return;
        }
        write_through(text);
        write_through("\r\n");
    }
    // Writes out the buffer and closes; `sync` makes an appended file durable
    // too (a replaced file always is).
    void close(bool sync = false);
    // Writes out the buffer, syncs and closes the writer, but hands over the
    // file still open: the master file's rewrite renames it into place.
    UniqueFd close_keeping_file();

private:
    void write_through(std::string_view bytes);  // write, where the buffer is full or a line end is owed
    void flush();
    void write_out(const char* bytes, std::size_t count);
    [[noreturn]] void fail(int error_number);
    int fd() const { return replacement_ ? replacement_->fd() : fd_.get(); }

    UniqueFd fd_;  // the appended file
    std::unique_ptr<char[]> buffer_;
    std::optional<ReplacementFile> replacement_;
    std::size_t used_ = 0;  // bytes in the buffer
    off_t start_ = 0;
    bool line_end_owed_ = false;
    bool closed_ = false;
};

}  // namespace corvamel
