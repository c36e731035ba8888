#include "files/record_writer.hpp"

#include <cerrno>

#include "files/file_errors.hpp"
#include "system/descriptors.hpp"
#include "system/file_system.hpp"

namespace corvamel {

RecordWriter::RecordWriter(UniqueFd fd, FileOffset start)
    : fd_(std::move(fd)),
      storage_(new char[room_in_front + buffer_size]),
      buffer_(storage_.get() + room_in_front),
      start_(start) {}

RecordWriter::RecordWriter(UniqueFd fd, FindEnd find_end) : RecordWriter(std::move(fd), 0) {
    find_end_ = std::move(find_end);
}

RecordWriter::RecordWriter(ReplacementFile replacement, FolderLock::Held held) : RecordWriter(UniqueFd(), 0) {
    replacement_.emplace(std::move(replacement));
    held_ = std::move(held);
}

RecordWriter::~RecordWriter() {
    try {
        close();
    } catch (...) {
        // A write failure, or the lock not to be had: nothing more is written.
    }
}

void RecordWriter::write_through(std::string_view bytes) {
    // With 65,000 bytes held, 1,000 more would pass 65,536, so the buffer goes out first and the
    // 1,000 start it afresh. A piece of 65,536 bytes or more skips the buffer.
    if (used_ + bytes.size() > buffer_size) flush();
    if (bytes.size() >= buffer_size) {
        const std::string_view line_end = place();
        if (!line_end.empty()) write_out(line_end.data(), line_end.size());
        write_out(bytes.data(), bytes.size());
    } else if (!bytes.empty()) {
        std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
}

std::string_view RecordWriter::place() {
    if (!find_end_) return {};
    // Taken out before the call, so the end is looked for once at most and later calls owe no line
    // end.
    const FindEnd find_end = std::exchange(find_end_, nullptr);
    AppendEnd end;
    try {
        end = find_end(std::move(fd_));
    } catch (...) {
        // Nothing was written, and nothing will be: the close after this is a no-op.
        used_ = 0;
        closed_ = true;
        throw;
    }
    fd_ = std::move(end.fd);
    start_ = end.start;
    held_ = std::move(end.held);
    return end.line_end;
}

void RecordWriter::flush() {
    if (used_ == 0) return;
    const std::string_view line_end = place();
    // With 100 bytes held and a two-byte line end owed, a single write of 102 bytes starts 2
    // before buffer_.
    if (!line_end.empty()) std::memcpy(buffer_ - line_end.size(), line_end.data(), line_end.size());
    write_out(buffer_ - line_end.size(), used_ + line_end.size());
    used_ = 0;
}

void RecordWriter::write_out(const char* bytes, std::size_t count) {
    if (const int error = write_all(fd(), {bytes, count})) fail(error);
}

void RecordWriter::close(bool sync) {
    if (closed_) return;
    flush();
    // Opened and closed without a byte: the file is still cut at its mark.
    place();
    if (replacement_) {
        if (const int error = replacement_->commit()) fail(error);
    } else {
        if (const int error = (sync && fd_) ? sync_file(fd_.get()) : 0) fail(error);
        if (fd_.close() != 0 && errno != EINTR) fail(errno);
    }
    closed_ = true;
    held_.reset();
}

UniqueFd RecordWriter::close_keeping_file() {
    flush();
    if (const int error = sync_file(fd_.get())) fail(error);
    // Marked closed before the descriptor leaves, so the destructor does not flush or close again.
    closed_ = true;
    held_.reset();
    return std::move(fd_);
}

void RecordWriter::fail(int error_number) {
    used_ = 0;
    // An appended file is cut back to where this writer began; should even
    // that fail, the first error is still the one to report.
    if (fd_ && !find_end_) truncate_file(fd_.get(), start_);
    fd_.reset();
    if (replacement_) replacement_->discard();
    closed_ = true;
    held_.reset();
    throw WriteFailure{error_number};
}

}  // namespace corvamel
