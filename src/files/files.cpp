// The channel table and the file operations. Each operation checks what
// the fatal stop must report (an open channel, a missing or read-only file,
// a name that is taken) before it touches anything on disk.
#include "files/files.hpp"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/fatal.hpp"
#include "files/atomic_replace.hpp"
#include "files/channel.hpp"
#include "files/file_errors.hpp"
#include "files/file_names.hpp"
#include "files/line_end.hpp"
#include "files/write_targets.hpp"
#include "system/descriptors.hpp"
#include "system/file_status.hpp"
#include "system/file_system.hpp"

namespace corvamel {

namespace {

constexpr int first_channel = 1;
constexpr int last_channel = 255;
constexpr char end_of_file_mark = 26;

// The location of the report is the caller's: the operation that failed.
[[noreturn]] void fail_with(int error_number, const std::filesystem::path& path,
                            SourceLocation where = SourceLocation::current()) {
    throw FatalError(file_error_message(error_number), file_cause(path, error_number), where);
}

// An open refused for what the name is: a socket (ENXIO) or a link where
// none is followed (ELOOP) is not a data file.
[[noreturn]] void fail_opening(int error_number, const std::filesystem::path& path,
                               SourceLocation where = SourceLocation::current()) {
    if (error_number == ENXIO) throw FatalError("Path/File access error", file_cause(path, not_regular_reason), where);
    if (error_number == ELOOP) throw FatalError("Path/File access error", file_cause(path, link_reason), where);
    fail_with(error_number, path, where);
}

// Kept out of line so that the checks made on every read stay small.
[[noreturn, gnu::cold, gnu::noinline]] void stop_with(const char* message) { throw FatalError(message); }

// An existing file that is about to be written to or removed.
void check_writable(const FileStatus& status, const std::filesystem::path& path) {
    if (status.kind == FileKind::folder) throw FatalError("Path/File access error", file_cause(path, folder_reason));
    if (is_read_only(status)) throw FatalError("Path/File access error", file_cause(path, read_only_reason));
}

// A data file is a regular file: a named pipe, a socket or a device under a
// data file's name is refused at once, never read for ever or waited on.
void check_regular(const FileStatus& status, const std::filesystem::path& path) {
    if (status.kind == FileKind::folder) throw FatalError("Path/File access error", file_cause(path, folder_reason));
    if (status.kind != FileKind::regular)
        throw FatalError("Path/File access error", file_cause(path, not_regular_reason));
}

FileStatus status_or_fail(int fd, const std::filesystem::path& path) {
    const std::optional<FileStatus> status = status_of(fd);
    if (!status) fail_with(errno, path);
    return *status;
}

// A link to another file system: no rename crosses it, so the work file's
// content is copied into a replacement beside the file the link names.
int copy_across(const std::filesystem::path& work, const std::filesystem::path& target, FileMode mode) {
    const UniqueFd file = open_to_read(work, Links::follow);
    if (!file) return errno;
    const CopyOutcome outcome = replace_with_copy(file.get(), target, mode);
    if (outcome.error != 0) return outcome.error;
    remove_file(work);
    return 0;
}

// The offset of the first end-of-file mark in the file, or its size.
FileOffset append_position(int fd, const std::filesystem::path& path) {
    static constexpr std::size_t chunk = 64 * 1024;
    std::unique_ptr<char[]> buffer(new char[chunk]);
    FileOffset offset = 0;
    for (;;) {
        const long got = pread_all(fd, buffer.get(), chunk, offset);
        if (got < 0) fail_with(errno, path);
        if (const void* mark = std::memchr(buffer.get(), end_of_file_mark, static_cast<std::size_t>(got)))
            return offset + (static_cast<const char*>(mark) - buffer.get());
        offset += got;
        if (static_cast<std::size_t>(got) < chunk) return offset;  // the end of the file
    }
}

}  // namespace

Files::Files(std::filesystem::path folder)
    : folder_(std::move(folder)), lock_(folder_), channels_(last_channel + 1) {}

Files::~Files() {
    readers_.fill(nullptr);
    for (auto& channel : channels_) channel.reset();
}

// ---- channels ----------------------------------------------------------------

void Files::check_free(int channel) const {
    if (channel < first_channel || channel > last_channel) throw FatalError("Bad file number");
    if (channels_[channel]) throw FatalError("File already open");
}

Channel& Files::open_channel(int channel) {
    if (channel < first_channel || channel > last_channel || !channels_[channel]) [[unlikely]]
        stop_with("Bad file number");
    return *channels_[channel];
}

RecordReader& Files::reader_of(int channel) {
    if (channel >= first_channel && channel <= last_channel && readers_[channel]) [[likely]]
        return *readers_[channel];
    Channel& open = open_channel(channel);
    if (open.mode() != ChannelMode::reading) [[unlikely]]
        stop_with("Bad file mode");
    return *open.reader();
}

RecordWriter& Files::writer_of(int channel) {
    Channel& open = open_channel(channel);
    if (open.mode() == ChannelMode::reading) [[unlikely]]
        stop_with("Bad file mode");
    return *open.writer();
}

void Files::write_to(int channel, std::string_view bytes) {
    RecordWriter& writer = writer_of(channel);
    try {
        writer.write(bytes);
    } catch (const WriteFailure& failure) {
        const std::filesystem::path path = channels_[channel]->path();
        channels_[channel].reset();
        fail_with(failure.error_number, path);
    }
}

void Files::close_channel(int channel, bool sync) {
    readers_[channel] = nullptr;
    std::unique_ptr<Channel> closing = std::move(channels_[channel]);
    if (!closing || !closing->writer()) return;
    try {
        closing->writer()->close(sync);
    } catch (const WriteFailure& failure) {
        fail_with(failure.error_number, closing->path());
    }
}

OpenChannel Files::opened(int channel) { return OpenChannel(*this, channel, ++openings_[channel]); }

bool Files::holds(int channel, std::uint32_t opening) const {
    return channel >= first_channel && channel <= last_channel && channels_[channel] && openings_[channel] == opening;
}

void Files::close_opening(int channel, std::uint32_t opening) {
    if (holds(channel, opening)) close_channel(channel, false);
}

void Files::close_quietly(int channel, std::uint32_t opening) noexcept {
    try {
        close_opening(channel, opening);
    } catch (...) {
        // Closed all the same; the error that unwinds is the one to report.
    }
}

UniqueFd Files::close_keeping_file(int channel) {
    readers_[channel] = nullptr;
    std::unique_ptr<Channel> closing = std::move(channels_[channel]);
    if (!closing || !closing->writer()) return {};
    try {
        return closing->writer()->close_keeping_file();
    } catch (const WriteFailure& failure) {
        fail_with(failure.error_number, closing->path());
    }
}

void Files::close_file(int channel) {
    if (channel < first_channel || channel > last_channel) throw FatalError("Bad file number");
    close_channel(channel, false);
}

void Files::close_all_files() {
    // Every channel is closed even when one of them fails; the first failure is reported.
    std::optional<FatalError> first_failure;
    for (int channel = first_channel; channel <= last_channel; ++channel) {
        try {
            close_channel(channel, false);
        } catch (const FatalError& error) {
            if (!first_failure) first_failure = error;
        }
    }
    if (first_failure) throw *first_failure;
}

// ---- opening -----------------------------------------------------------------

OpenChannel Files::open_for_reading(int channel, std::string_view name) {
    check_free(channel);
    const std::filesystem::path path = resolve(name);
    RegularFile file = open_regular_file(path);
    if (file.error != 0) fail_opening(file.error, path);
    check_regular(file.status, path);
    channels_[channel] =
        std::make_unique<Channel>(std::make_unique<RecordReader>(std::move(file.fd), path, &spare_reader_buffers_), path);
    readers_[channel] = channels_[channel]->reader();
    return opened(channel);
}

OpenChannel Files::open_for_writing(int channel, std::string_view name) {
    check_free(channel);
    const std::filesystem::path target = resolve(name);
    FileMode mode = 0600;
    if (const std::optional<FileStatus> status = link_status_at(target)) {
        // A link in the name's place is replaced by a file of its own: the
        // file it names, the master file perhaps, is never written through it.
        if (status->kind != FileKind::symbolic_link) {
            check_writable(*status, target);
            check_regular(*status, target);
            mode = replacement_mode(*status);
        }
    } else if (errno != ENOENT) {
        fail_with(errno, target);
    }
    // The new content is written beside the target, under the lock, and
    // takes its place at close.
    FolderLock::Held held = lock_.hold();
    ReplacementFile replacement(target, mode);
    if (replacement.error() != 0) fail_with(replacement.error(), target);
    channels_[channel] = std::make_unique<Channel>(
        ChannelMode::writing, std::make_unique<RecordWriter>(std::move(replacement), std::move(held)), target);
    return opened(channel);
}

OpenChannel Files::open_for_appending(int channel, std::string_view name) {
    check_free(channel);
    // A missing file is made when the bytes are written or the channel is
    // closed, under the lock (find_append_end); where the bytes go is found then too.
    UniqueFd fd = open_appended_file(name, false);
    const std::string kept_name(name);
    channels_[channel] = std::make_unique<Channel>(
        ChannelMode::appending,
        std::make_unique<RecordWriter>(
            std::move(fd), [this, kept_name](UniqueFd opened) { return find_append_end(std::move(opened), kept_name); }),
        resolve(name));
    return opened(channel);
}

UniqueFd Files::open_appended_file(std::string_view name, bool create) {
    // The master file may be a link to the file that holds it; no other data
    // file is appended to through a link, nor may it be the master file under
    // another name.
    const bool master = created_form(name) == data_file::master;
    const std::filesystem::path path = resolve(name);
    const Links links = master ? Links::follow : Links::refuse;
    std::optional<FileStatus> looked = link_status_at(path);
    // The master file's link, and then the file it names.
    const bool master_link = master && looked && looked->kind == FileKind::symbolic_link;
    const std::optional<FileStatus> link = looked;
    if (master_link) looked = status_at(path);
    if (!looked && errno != ENOENT) fail_with(errno, path);
    UniqueFd fd;
    if (!looked && !create) return fd;
    if (!looked) {
        fd = create_fresh(path);
        if (fd) {
            change_mode(fd.get(), 0600);  // whatever the umask says
            return fd;
        }
        // Made by another copy just now, or a dangling link: opened as it is.
        if (errno != EEXIST) fail_with(errno, path);
    } else {
        if (looked->kind == FileKind::symbolic_link)
            throw FatalError("Path/File access error", file_cause(path, link_reason));
        check_writable(*looked, path);
        check_regular(*looked, path);
    }
    fd = open_to_update(path, links);
    if (!fd) fail_opening(errno, path);
    const FileStatus opened = status_or_fail(fd.get(), path);
    check_writable(opened, path);
    check_regular(opened, path);
    // The master file through a link only where the owner of the file it
    // names made the link; and no password goes into a file with other names
    // or of another user's.
    if (master_link && !is_owners_link(*link, opened))
        throw FatalError("Path/File access error", file_cause(path, link_owner_reason));
    // The master file under another name is named as such: it is a hard link
    // too, but that it is the master is the more telling cause.
    if (!master) {
        const std::optional<FileStatus> master_status = status_at(resolve(data_file::master));
        if (master_status && master_status->identity == opened.identity)
            throw FatalError("Path/File access error", file_cause(path, master_alias_reason));
    }
    if (const std::string_view why = append_refusal(opened, master_link); !why.empty())
        throw FatalError("Path/File access error", file_cause(path, why));
    return fd;
}

AppendEnd Files::find_append_end(UniqueFd opened, const std::string& name) {
    AppendEnd end;
    end.held = lock_.hold();
    // The file under its name now: since it was opened, another copy may
    // have deleted it (the personal file) or a restore put another in its place.
    const std::filesystem::path path = resolve(name);
    const bool master = created_form(name) == data_file::master;
    bool still_there = false;
    const std::optional<FileStatus> mine = opened ? status_of(opened.get()) : std::nullopt;
    if (mine) {
        const std::optional<FileStatus> now = master ? status_at(path) : link_status_at(path);
        still_there = now && now->identity == mine->identity;
    }
    end.fd = still_there ? std::move(opened) : open_appended_file(name, true);
    const int fd = end.fd.get();
    const FileStatus status = still_there ? *mine : status_or_fail(fd, path);
    end.start = append_position(fd, path);
    // Bytes behind a mark are never read; they must not come back as records.
    if (const int error = end.start < status.size ? truncate_file(fd, end.start) : 0) fail_with(error, path);
    if (const int error = seek_file(fd, end.start)) fail_with(error, path);
    end.line_end = line_end_owed(fd, end.start);
    return end;
}

// ---- records -----------------------------------------------------------------

bool Files::end_of_file(int channel) { return reader_of(channel).at_end(); }

std::string Files::read_record_line(int channel) { return reader_of(channel).read_line(); }

bool Files::next_record_line(int channel, std::string_view& line) {
    return reader_of(channel).next_line(line);
}

std::vector<std::string> Files::read_fields(int channel, int count) {
    RecordReader& reader = reader_of(channel);
    std::vector<std::string> fields;
    fields.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int i = 0; i < count; ++i) fields.push_back(reader.read_field());
    return fields;
}

void Files::write_quoted_fields(int channel, std::initializer_list<std::string_view> texts) {
    std::string line;
    for (std::string_view text : texts) {
        if (!line.empty()) line += ',';
        line += '"';
        line += text;
        line += '"';
    }
    line += record_line_end;
    write_to(channel, line);
}

void Files::append_lines(int channel, std::string_view lines) {
    assert(lines.empty() || lines.ends_with(record_line_end));
    write_to(channel, lines);
}

void Files::append_line(int channel, std::string_view text) {
    RecordWriter& writer = writer_of(channel);  // a wrong channel is reported before anything is written
    try {
        writer.write_line(text);
    } catch (const WriteFailure& failure) {
        const std::filesystem::path path = channels_[channel]->path();
        channels_[channel].reset();
        fail_with(failure.error_number, path);
    }
}

std::int16_t Files::count_records(std::string_view name) {
    const OpenChannel file = open_for_reading(1, name);
    RecordReader& reader = reader_of(1);
    std::int16_t count = 0;
    while (!reader.at_end()) {
        const std::size_t plain = reader.skip_plain_lines(static_cast<std::size_t>(INT16_MAX - count));
        if (plain > 0) {
            count = static_cast<std::int16_t>(count + static_cast<std::int16_t>(plain));
            continue;
        }
        if (count == INT16_MAX) {
            close_all_files();
            throw FatalError("Overflow", file_cause(resolve(name), "more than 32,767 lines"));
        }
        reader.skip_line();
        ++count;
    }
    close_all_files();
    return count;
}

// ---- names -------------------------------------------------------------------

void Files::delete_file(std::string_view name) {
    const FolderLock::Held held = lock_.hold();
    const auto entry = find_entry(folder_, name);
    if (!entry) fail_with(ENOENT, resolve(name));
    const std::filesystem::path path = folder_ / *entry;
    const std::optional<FileStatus> status = link_status_at(path);
    if (!status) fail_with(errno, path);
    check_writable(*status, path);
    if (const int error = remove_file(path)) fail_with(error, path);
}

bool Files::exists(std::string_view name) const { return find_entry(folder_, name).has_value(); }

std::filesystem::path Files::resolve(std::string_view name) const {
    if (const auto entry = find_entry(folder_, name)) return folder_ / *entry;
    return folder_ / created_form(name);
}

// ---- the rewrite of the master file --------------------------------------------

OpenChannel Files::open_work_file(int channel, std::string_view work_name) {
    check_free(channel);
    assert(lock_.held() && "the rewrite holds the folder's lock from its read of the master file on");
    const std::filesystem::path path = resolve(work_name);
    if (const std::optional<FileStatus> status = link_status_at(path)) {
        // Lines left by an interrupted run must not become part of the master
        // file, and a left-over name (a link, a named pipe) is never followed
        // or opened: it goes, and the work file is made anew.
        check_writable(*status, path);
        if (const int error = remove_file(path)) fail_with(error, path);
    } else if (errno != ENOENT) {
        fail_with(errno, path);
    }
    // Gone again if the rewrite does not get to its rename; registered
    // first, so that no signal comes between the file and its registration.
    lock_.remove_at_release(path);
    UniqueFd fd = create_fresh(path);
    if (!fd) {
        const int error = errno;
        lock_.keep(path);  // not ours: made by someone else meanwhile
        fail_with(error, path);
    }
    change_mode(fd.get(), 0600);  // whatever the umask says
    channels_[channel] =
        std::make_unique<Channel>(ChannelMode::appending, std::make_unique<RecordWriter>(std::move(fd), 0), path);
    return opened(channel);
}

void Files::replace_with_work_file(int channel, std::string_view work_name, std::string_view master_name) {
    if (channel < first_channel || channel > last_channel) throw FatalError("Bad file number");
    assert(lock_.held() && "the rewrite holds the folder's lock from its read of the master file on");
    // The work file complete and on disk first: a full disk stops here, with
    // the master file as it was.
    UniqueFd work_file = close_keeping_file(channel);
    if (!work_file) {
        if (const auto work = find_entry(folder_, work_name)) {
            work_file = open_to_read(folder_ / *work, Links::refuse);
            if (!work_file) fail_with(errno, folder_ / *work);
            if (const int error = sync_file(work_file.get())) fail_with(error, folder_ / *work);
        }
    }

    const auto master = find_entry(folder_, master_name);
    if (!master) fail_with(ENOENT, resolve(master_name));
    // Through the link its owner made to the file it names, which keeps its
    // mode; any other link is replaced by a file of its own.
    const std::filesystem::path named = folder_ / *master;
    std::optional<FileStatus> master_status = link_status_at(named);
    const std::filesystem::path master_path = master_file_behind_link(named, master_status);
    if (master_path != named) master_status = link_status_at(master_path);
    if (!master_status) fail_with(errno, master_path);
    FileMode mode = 0600;
    if (master_status->kind != FileKind::symbolic_link) {
        check_writable(*master_status, master_path);
        check_regular(*master_status, master_path);
        mode = master_path == named ? replacement_mode(*master_status) : master_status->permissions;
    }

    const auto work = find_entry(folder_, work_name);
    if (!work) fail_with(ENOENT, resolve(work_name));
    const std::filesystem::path work_path = folder_ / *work;
    int error = move_into_place(std::move(work_file), work_path, master_path, mode);
    if (error == EXDEV) error = copy_across(work_path, master_path, mode);
    if (error != 0) fail_with(error, master_path);
    lock_.keep(work_path);
}

FolderLock::Held Files::lock_data_files(const std::filesystem::path& also) { return lock_.hold(also); }

}  // namespace corvamel
