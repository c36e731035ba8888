// Writing one file through a 64 KiB buffer, in one of three ways:
//
// - a file of its own (a work file of the master file's rewrite): bytes go
//   to it from a start position;
// - appending to a file that stays in place (the master file, the personal
//   file): where the bytes go is found when the first of them is written out
//   (find_end, under the folder's lock, held from then until the close),
//   since another copy of the program may have appended meanwhile: the end
//   of the file then, or its first byte 26, and the line end its last line
//   still needs by the reading rules (written in front of the bytes);
// - replacing: bytes go to a ReplacementFile (files/atomic_replace.hpp),
//   which takes the target's place when the writer is closed, so the target
//   holds its old content or the whole new content, never a part.
//
// A write that fails cuts an appended file back to where this writer began,
// so a full disk leaves it as every reader saw it before; it closes the
// writer and throws WriteFailure.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "files/atomic_replace.hpp"
#include "files/folder_lock.hpp"
#include "system/file_status.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {

// Where an appending writer's bytes go.
struct AppendEnd {
    UniqueFd fd;  // positioned at `start`
    FileOffset start = 0;
    std::string_view line_end;  // owed in front of the bytes (files/line_end.hpp)
    FolderLock::Held held;
};
// Given the file as it was opened; may throw the fatal stop.
using FindEnd = std::function<AppendEnd(UniqueFd opened)>;

class RecordWriter {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    // A file of its own, written from `start`.
    RecordWriter(UniqueFd fd, FileOffset start);
    // A file kept in place, appended to at the end find_end gives.
    RecordWriter(UniqueFd fd, FindEnd find_end);
    // The whole file, replaced at the close; `held` is given back after it.
    RecordWriter(ReplacementFile replacement, FolderLock::Held held);
    ~RecordWriter();  // closes as close() does; a failure there has no one to go to
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // The bytes are copied into the buffer, where they fit, without a call.
    void write(std::string_view bytes) {
        if (bytes.size() <= buffer_size - used_) [[likely]] {
            if (!bytes.empty()) std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
            return;
        }
        write_through(bytes);
    }
    // The text and a carriage return and line feed: the same bytes, and the
    // same writes to the file, as write(text) and then write("\r\n").
    void write_line(std::string_view text) {
        if (text.size() + 2 <= buffer_size - used_) [[likely]] {
            char* out = buffer_ + used_;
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
    static constexpr std::size_t room_in_front = 3;  // for a line end owed in front of the first bytes

    void write_through(std::string_view bytes);  // write, where the buffer is full
    void flush();
    // Finds where an appending writer's bytes go; gives the line end owed first.
    std::string_view place();
    void write_out(const char* bytes, std::size_t count);
    [[noreturn]] void fail(int error_number);
    int fd() const { return replacement_ ? replacement_->fd() : fd_.get(); }

    UniqueFd fd_;  // the file written or appended to
    std::unique_ptr<char[]> storage_;
    char* buffer_;  // room_in_front bytes into storage_
    std::optional<ReplacementFile> replacement_;
    FindEnd find_end_;  // empty once the end is found, or for a file of its own
    FolderLock::Held held_;
    std::size_t used_ = 0;  // bytes in the buffer
    FileOffset start_ = 0;
    bool closed_ = false;
};

}  // namespace corvamel
