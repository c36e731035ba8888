#include "files/record_writer.hpp"

#include <unistd.h>

#include <cerrno>

#include "files/file_errors.hpp"
#include "system/descriptors.hpp"

namespace corvamel {

RecordWriter::RecordWriter(UniqueFd fd, off_t start, bool line_end_owed)
    : fd_(std::move(fd)), buffer_(new char[buffer_size]), start_(start), line_end_owed_(line_end_owed) {}

RecordWriter::RecordWriter(ReplacementFile replacement)
    : buffer_(new char[buffer_size]), replacement_(std::move(replacement)) {}

RecordWriter::~RecordWriter() {
    try {
        close();
    } catch (const WriteFailure&) {
    }
}

void RecordWriter::write_through(std::string_view bytes) {
    if (line_end_owed_ && !bytes.empty()) {
        line_end_owed_ = false;
        write_through("\r\n");
    }
    if (used_ + bytes.size() > buffer_size) flush();
    if (bytes.size() >= buffer_size) {
        write_out(bytes.data(), bytes.size());
    } else if (!bytes.empty()) {
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
}

void RecordWriter::flush() {
    write_out(buffer_.get(), used_);
    used_ = 0;
}

void RecordWriter::write_out(const char* bytes, std::size_t count) {
    if (const int error = write_all(fd(), {bytes, count})) fail(error);
}

void RecordWriter::close(bool sync) {
    if (closed_) return;
    flush();
    if (replacement_) {
        if (const int error = replacement_->commit()) fail(error);
    } else {
        if (const int error = sync ? sync_file(fd_.get()) : 0) fail(error);
        if (fd_.close() != 0 && errno != EINTR) fail(errno);
    }
    closed_ = true;
}

UniqueFd RecordWriter::close_keeping_file() {
    flush();
    if (const int error = sync_file(fd_.get())) fail(error);
    closed_ = true;
    return std::move(fd_);
}

void RecordWriter::fail(int error_number) {
    used_ = 0;
    // An appended file is cut back to where this writer began.
    if (fd_) ::ftruncate(fd_.get(), start_);
    fd_.reset();
    if (replacement_) replacement_->discard();
    closed_ = true;
    throw WriteFailure{error_number};
}

}  // namespace corvamel
