/*
 * Ownership of an opening rests on files_ alone: a move or close() sets it to null, and a null
 * handle closes nothing.
 */
#include "files/open_channel.hpp"

#include <utility>

#include "files/files.hpp"

namespace corvamel {

OpenChannel::~OpenChannel() noexcept {
    if (files_ != nullptr) files_->close_quietly(number_, opening_);
}

OpenChannel::OpenChannel(OpenChannel&& other) noexcept
    : files_(std::exchange(other.files_, nullptr)), number_(other.number_), opening_(other.opening_) {}

OpenChannel& OpenChannel::operator=(OpenChannel&& other) noexcept {
    // Without this test, a self-move would close the handle's own channel.
    if (this != &other) {
        if (files_ != nullptr) files_->close_quietly(number_, opening_);
        files_ = std::exchange(other.files_, nullptr);
        number_ = other.number_;
        opening_ = other.opening_;
    }
    return *this;
}

void OpenChannel::close() {
    if (files_ == nullptr) return;
    // Cleared before the call, so that if close_opening throws, the destructor does not close the
    // same opening again.
    Files& files = *std::exchange(files_, nullptr);
    files.close_opening(number_, opening_);
}

}  // namespace corvamel
