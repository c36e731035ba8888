// Reading and writing file descriptors: the loops every writer of the
// program needs (interrupted calls taken up again, short writes continued)
// written once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "system/file_status.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Writes every byte, taking up interrupted and short writes again; on a
// descriptor in non-blocking mode it waits until the descriptor takes more.
// Returns 0, or the error number of the write that failed (a write that
// takes nothing counts as EIO).
int write_all(int fd, std::string_view bytes);

// One read, taken up again when interrupted. Returns the byte count, 0 at
// the end, or -1 with errno set.
long read_some(int fd, char* buffer, std::size_t size);

// Reads at `offset` until `size` bytes are read or the file ends there,
// whatever the descriptor's own offset; interrupted and short reads are
// taken up again. Returns the byte count (less than `size` only at the end
// of the file), or -1 with errno set.
long pread_all(int fd, char* buffer, std::size_t size, FileOffset offset);

// Whether `fd` is open on a terminal.
bool is_terminal(int fd);

// Puts `fd` in non-blocking mode; false when it cannot.
bool set_nonblocking(int fd);

// One write of what the descriptor takes now (for one in non-blocking
// mode), taken up again when interrupted. Returns the byte count, or -1
// with errno set.
long write_some(int fd, std::string_view bytes);

// A pipe whose two ends close on exec: {read end, write end}; both empty
// with errno set when it cannot be made.
std::pair<UniqueFd, UniqueFd> make_pipe();

// A file in memory with no name on disk, closed on exec: where a child's
// messages are kept for the program to read once the child has ended. Unlike
// a pipe it never fills up, so a child that writes much is never held up.
// Empty with errno set when it cannot be made.
UniqueFd make_memory_file(const char* name);

// Up to `limit` bytes from the start of the file, whatever its offset.
std::string read_from_start(int fd, std::size_t limit);

}  // namespace corvamel
