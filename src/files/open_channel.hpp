// The handle an open_* of the file layer returns: the channel it opened
// stays open while the handle lives and is closed when the handle goes out
// of scope, on a return as on an error that unwinds the stack.
//
// A handle closes only the opening it was made for: when the channel was
// closed otherwise meanwhile (close_all_files, count_records, the master
// file's rewrite), and even when the same number was opened again, its
// close does nothing.
//
// The close at the end of the scope cannot report anything, so a channel
// that was written to is closed with close() where its failure ("Disk full")
// is to stop the program; the scope's close is for the ways out that
// unwind. A handle must not outlive its Files.
#pragma once

#include <cstdint>

namespace corvamel {

class Files;

class [[nodiscard("the channel is closed when the handle is dropped")]] OpenChannel {
public:
    OpenChannel() = default;
    ~OpenChannel() noexcept;
    OpenChannel(OpenChannel&& other) noexcept;
    OpenChannel& operator=(OpenChannel&& other) noexcept;
    OpenChannel(const OpenChannel&) = delete;
    OpenChannel& operator=(const OpenChannel&) = delete;

    int number() const { return number_; }
    // As Files::close_file: a write that could not be written out stops the
    // program here. Does nothing when the channel was closed already.
    void close();

private:
    friend class Files;
    OpenChannel(Files& files, int number, std::uint32_t opening)
        : files_(&files), number_(number), opening_(opening) {}

    Files* files_ = nullptr;
    int number_ = 0;
    std::uint32_t opening_ = 0;  // which opening of the channel number this is
};

}  // namespace corvamel
