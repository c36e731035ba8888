// The handle an open_* of the file layer returns: the channel it opened
// stays open while the handle lives and is closed when the handle goes out
// of scope, on a return as on an error that unwinds the stack.
//
// The records are read and written through the handle, as Files' record
// operations on its channel number. A handle closes, reads and writes only
// the opening it was made for: when the channel was closed otherwise
// meanwhile (close_all_files, count_records, the master file's rewrite),
// and even when the same number was opened again, its close does nothing
// and a read or a write through it stops with "Bad file number", as one of
// a closed channel does.
//
// The close at the end of the scope cannot report anything, so a channel
// that was written to is closed with close() where its failure ("Disk full")
// is to stop the program; the scope's close is for the ways out that
// unwind. A handle must not outlive its Files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace corvamel {

class Files;

// What ends every record the program writes.
inline constexpr std::string_view record_line_end = "\r\n";

class [[nodiscard("the channel is closed when the handle is dropped")]] OpenChannel {
public:
    OpenChannel() = default;
    ~OpenChannel() noexcept;
    OpenChannel(OpenChannel&& other) noexcept;
    OpenChannel& operator=(OpenChannel&& other) noexcept;
    OpenChannel(const OpenChannel&) = delete;
    OpenChannel& operator=(const OpenChannel&) = delete;

    int number() const { return number_; }

    // The record operations of Files on this opening (files/files.hpp).
    bool end_of_file() const;
    std::string read_record_line() const;
    bool next_record_line(std::string_view& line) const;
    std::vector<std::string> read_fields(int count) const;
    void write_quoted_fields(std::initializer_list<std::string_view> texts) const;
    void append_line(std::string_view text) const;
    // Many records at once, each ended with record_line_end already.
    void append_lines(std::string_view lines) const;

    // As Files::close_file: a write that could not be written out stops the
    // program here. Does nothing when the channel was closed already.
    void close();

private:
    friend class Files;
    OpenChannel(Files& files, int number, std::uint32_t opening)
        : files_(&files), number_(number), opening_(opening) {}
    // The files, while this opening is still open.
    Files& open_files() const;
    // next_record_line where the reader is not at hand: a closed channel,
    // or one open for writing.
    [[gnu::noinline]] bool next_record_line_otherwise(std::string_view& line) const;

    Files* files_ = nullptr;
    int number_ = 0;
    std::uint32_t opening_ = 0;  // which opening of the channel number this is
};

}  // namespace corvamel
