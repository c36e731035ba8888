/*
 * Each record operation reaches Files through open_files(), which throws unless the handle's
 * number and opening are still current; next_record_line makes its own check first and goes there
 * only when that fails. A null files_ marks a handle that owns nothing: default-made, moved from
 * or closed.
 */
#include "files/open_channel.hpp"

#include <utility>

#include "core/fatal.hpp"
#include "files/files.hpp"
#include "files/record_reader.hpp"

namespace corvamel {

OpenChannel::~OpenChannel() noexcept {
    if (files_ != nullptr) files_->close_quietly(number_, opening_);
}

// `other` keeps its number and opening, but with files_ null its destructor closes nothing.
OpenChannel::OpenChannel(OpenChannel&& other) noexcept
    : files_(std::exchange(other.files_, nullptr)), number_(other.number_), opening_(other.opening_) {}

OpenChannel& OpenChannel::operator=(OpenChannel&& other) noexcept {
    if (this != &other) {
        // The channel held so far is closed before its number and opening are overwritten.
        if (files_ != nullptr) files_->close_quietly(number_, opening_);
        files_ = std::exchange(other.files_, nullptr);
        number_ = other.number_;
        opening_ = other.opening_;
    }
    return *this;
}

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void bad_file_number() { throw FatalError("Bad file number"); }

}  // namespace

Files& OpenChannel::open_files() const {
    // A handle made for opening 7 of a channel fails here once that number is open again as
    // opening 8.
    if (files_ == nullptr || !files_->holds(number_, opening_)) [[unlikely]]
        bad_file_number();
    return *files_;
}

bool OpenChannel::end_of_file() const { return open_files().end_of_file(number_); }

std::string OpenChannel::read_record_line() const { return open_files().read_record_line(number_); }

bool OpenChannel::next_record_line(std::string_view& line) const {
    // The scans call this once a line: straight to the reader while the
    // channel still holds this opening for reading.
    if (files_ != nullptr && files_->openings_[static_cast<std::size_t>(number_)] == opening_) [[likely]]
        if (RecordReader* reader = files_->readers_[static_cast<std::size_t>(number_)]) return reader->next_line(line);
    // A stale or empty handle throws in open_files(); a current one without a reader is left to
    // Files.
    return next_record_line_otherwise(line);
}

bool OpenChannel::next_record_line_otherwise(std::string_view& line) const {
    return open_files().next_record_line(number_, line);
}

std::vector<std::string> OpenChannel::read_fields(int count) const { return open_files().read_fields(number_, count); }

void OpenChannel::write_quoted_fields(std::initializer_list<std::string_view> texts) const {
    open_files().write_quoted_fields(number_, texts);
}

void OpenChannel::append_line(std::string_view text) const { open_files().append_line(number_, text); }
void OpenChannel::append_lines(std::string_view lines) const { open_files().append_lines(number_, lines); }

void OpenChannel::close() {
    if (files_ == nullptr) return;
    // Cleared before the close, so that if close_opening throws, the destructor does not close
    // again while unwinding.
    Files& files = *std::exchange(files_, nullptr);
    files.close_opening(number_, opening_);
}

}  // namespace corvamel
