// Writing one file through a 64 KiB buffer, in one of two ways:
//
// - appending: bytes go to an open file from a start position; a write that
//   fails cuts the file back to that position, so a full disk leaves the file
//   as every reader saw it before.
// - replacing: bytes go to a temporary file beside the target; closing syncs
//   it, gives it the target's mode and renames it over the target, so the
//   target holds its old content or the whole new content, never a part.
//
// A write that fails closes the writer and throws WriteFailure.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "files/unique_fd.hpp"

namespace corvamel {

class RecordWriter {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    // With `line_end_owed`, a carriage return and line feed go in front of
    // the first bytes written: the file's last line had none.
    RecordWriter(UniqueFd fd, off_t start, bool line_end_owed = false);
    RecordWriter(UniqueFd temp_fd, std::filesystem::path temp, std::filesystem::path target, mode_t mode);
    ~RecordWriter();  // closes as close() does; a failure there has no one to go to
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    void write(std::string_view bytes);
    // Writes out the buffer and closes; `sync` makes an appended file durable
    // too (a replaced file always is).
    void close(bool sync = false);

private:
    void flush();
    void write_out(const char* bytes, std::size_t count);
    [[noreturn]] void fail(int error_number);

    UniqueFd fd_;
    std::string buffer_;
    off_t start_ = 0;
    bool line_end_owed_ = false;
    bool replacing_ = false;
    std::filesystem::path temp_;
    std::filesystem::path target_;
    mode_t mode_ = 0600;
    bool closed_ = false;
};

}  // namespace corvamel
