#include "files/record_writer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/file_errors.hpp"
#include "system/descriptors.hpp"

namespace corvamel {

RecordWriter::RecordWriter(UniqueFd fd, off_t start, bool line_end_owed)
    : fd_(std::move(fd)), buffer_(new char[buffer_size]), start_(start), line_end_owed_(line_end_owed) {}

RecordWriter::RecordWriter(UniqueFd temp_fd, std::filesystem::path temp, std::filesystem::path target,
                           mode_t mode)
    : fd_(std::move(temp_fd)),
      buffer_(new char[buffer_size]),
      replacing_(true),
      temp_(std::move(temp)),
      target_(std::move(target)),
      mode_(mode) {}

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
    if (const int error = write_all(fd_.get(), std::string_view(bytes, count)); error != 0) fail(error);
}

void RecordWriter::close(bool sync) {
    if (closed_) return;
    flush();
    if ((sync || replacing_) && ::fsync(fd_.get()) != 0 && errno != EINVAL) fail(errno);
    if (replacing_ && ::fchmod(fd_.get(), mode_) != 0) fail(errno);
    if (fd_.close() != 0 && errno != EINTR) fail(errno);
    if (replacing_) {
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
        sync_folder(target_.parent_path());
    }
    closed_ = true;
}

void RecordWriter::fail(int error_number) {
    used_ = 0;
    if (fd_ && !replacing_) ::ftruncate(fd_.get(), start_);
    fd_.reset();
    if (replacing_) ::unlink(temp_.c_str());
    closed_ = true;
    throw WriteFailure{error_number};
}

}  // namespace corvamel
