// The file layer: channels 1-255 over plain files in the current folder,
// and the record operations every function reads and writes through.
// Errors stop the program: each operation throws FatalError with the
// message its failure calls for ("File not found", "Disk full", ...).
//
// Names are the written forms the program uses ("PassMast.arc",
// "Passmast.arc", ...): a name is found by its exact form first, then by any
// entry of the folder that matches it ignoring letter case; a missing file
// is created under the first written form of its name (files/file_names.hpp),
// with mode 0600. A read-only file (no owner write bit, whoever runs the
// program) or a folder is never written, replaced or deleted:
// "Path/File access error". A write that meets a full disk, a quota or the
// file size limit closes its channel, leaves the file as it was and stops
// with "Disk full". A channel number outside 1-255, or one that is not open,
// stops with "Bad file number"; writing a reading channel or reading a
// writing one, with "Bad file mode".
//
// Each open_* returns an OpenChannel (files/open_channel.hpp), which closes
// the channel at the end of its scope unless it was closed before.
//
// Several copies of the program may work in one folder. Every change to a
// data file is made under the folder's lock (files/folder_lock.hpp): a
// whole-file write from its open to its close, an append while its bytes
// are written, a delete or a rename for its length; a change that depends
// on what it read first (the add, the rewrites, the copies) holds the lock
// through lock_data_files() from that read on. A change that cannot have the
// lock is refused before it touches anything. A name that is not a regular
// file (a named pipe, a socket, a device) is refused at once with
// "Path/File access error", never read or waited on; a password goes only
// into a file of the user's own without other names (files/write_targets.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/folder_lock.hpp"
#include "files/open_channel.hpp"
#include "files/record_reader.hpp"
#include "system/unique_fd.hpp"

namespace corvamel {

class Channel;  // one open file; defined in files/channel.hpp
class RecordWriter;
struct AppendEnd;

class Files {
public:
    // `folder` is where the files live: the current folder in the program.
    // A write past the file size limit is "Disk full" while SIGXFSZ is
    // ignored, as it is for the whole run (ProgramDispositions).
    explicit Files(std::filesystem::path folder = ".");
    ~Files();  // flushes and closes every channel
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // The changes a copy makes that depend on what it read: held from the
    // read on, the lock keeps every other copy's changes out until the hold
    // is dropped. A copy that keeps the lock for more than a few seconds
    // makes this stop with "File already open"; a folder that cannot be
    // locked, with "Path/File access error". `also`: a folder outside this
    // one that the change writes in (files/folder_lock.hpp).
    FolderLock::Held lock_data_files(const std::filesystem::path& also = {});

    OpenChannel open_for_reading(int channel, std::string_view name);
    // Written as a whole: the file reaches its name complete when the
    // channel is closed, or not at all. A link in the name's place is
    // replaced, never written through. The lock is held until the close.
    OpenChannel open_for_writing(int channel, std::string_view name);
    // The bytes go, when they are written out (at the close), to the end of
    // the file as it is then, under the lock: its first byte 26, cutting the
    // file there, or its end when it holds none; a CR LF goes first when the
    // data does not end with a line end by the reading rules. A missing file
    // is created then too (or at a close without a byte), under the lock.
    // The master file may be a link to the file that holds it, when the
    // owner of that file made the link; another data file is refused when it
    // is a link or the master file under another name, and every one when
    // it has other names (hard links) or is another user's
    // (files/write_targets.hpp).
    OpenChannel open_for_appending(int channel, std::string_view name);
    void close_file(int channel);
    void close_all_files();

    bool end_of_file(int channel);
    std::string read_record_line(int channel);
    // The loop `while (!end_of_file(c)) { line = read_record_line(c); ... }`
    // in one call a line and without a new text: false where end_of_file
    // would be true, else the next line, read by the same rules. The view
    // holds until the next read on the channel or its close.
    bool next_record_line(int channel, std::string_view& line);
    std::vector<std::string> read_fields(int channel, int count);
    void write_quoted_fields(int channel, std::initializer_list<std::string_view> texts);
    void append_line(int channel, std::string_view text);
    // Lines that each end with record_line_end already, as append_line
    // writes each of them: one call for many records.
    void append_lines(int channel, std::string_view lines);

    // Counts the lines of a file on channel 1 and then closes every channel;
    // the 32,768th line stops with "Overflow".
    std::int16_t count_records(std::string_view name);
    void delete_file(std::string_view name);
    bool exists(std::string_view name) const;

    // The rewrite of the master file by the sort and the clean-up, made
    // while the caller holds lock_data_files() (from its read of the master
    // file on): open_work_file removes a work file left over from an interrupted run
    // (never following or opening it) and opens a new one for appending;
    // replace_with_work_file closes it, syncs it and renames it over the
    // master file in one step, keeping the master file's name on disk and
    // its mode. A master file that is a symbolic link is rewritten through
    // to the file it names: the link stays. A read-only master file stops
    // with "Path/File access error" and is left as it was. A work file that
    // is not renamed into place is removed when the hold ends.
    OpenChannel open_work_file(int channel, std::string_view work_name);
    void replace_with_work_file(int channel, std::string_view work_name, std::string_view master_name);

    // The path of a name as it is (or would be created) on disk.
    std::filesystem::path resolve(std::string_view name) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    friend class OpenChannel;

    OpenChannel opened(int channel);  // the handle of the channel just opened
    // Whether the channel still holds the opening a handle was made for.
    bool holds(int channel, std::uint32_t opening) const;
    // The closes of a handle: the channel, if it still holds that opening.
    void close_opening(int channel, std::uint32_t opening);
    void close_quietly(int channel, std::uint32_t opening) noexcept;

    Channel& open_channel(int channel);  // the channel, which must be open
    RecordReader& reader_of(int channel);
    RecordWriter& writer_of(int channel);
    void check_free(int channel) const;
    void write_to(int channel, std::string_view bytes);
    void close_channel(int channel, bool sync);
    UniqueFd close_keeping_file(int channel);
    // The file, checked; a missing one is made when `create` says so, else
    // there is none yet.
    UniqueFd open_appended_file(std::string_view name, bool create);
    AppendEnd find_append_end(UniqueFd opened, const std::string& name);

    std::filesystem::path folder_;
    FolderLock lock_;  // before the channels: a closing channel may still need it
    // What the last reader closed left for the next (before the channels,
    // whose readers leave their buffers here as they close).
    RecordReader::SpareBuffers spare_reader_buffers_;
    std::vector<std::unique_ptr<Channel>> channels_;
    // The reader of each channel open for reading, else null: the readers
    // are called once or twice a line, and this is their short way in.
    std::array<RecordReader*, 256> readers_{};
    // How often each channel number was opened: which opening a handle is for.
    std::array<std::uint32_t, 256> openings_{};
};

}  // namespace corvamel
