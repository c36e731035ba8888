// One channel of the file layer: a file open for exactly one of reading,
// writing (as a whole) or appending.
#pragma once

#include <filesystem>
#include <memory>

#include "files/record_reader.hpp"
#include "files/record_writer.hpp"

namespace corvamel {

enum class ChannelMode { reading, writing, appending };

class Channel {
public:
    Channel(std::unique_ptr<RecordReader> reader, std::filesystem::path path)
        : mode_(ChannelMode::reading), path_(std::move(path)), reader_(std::move(reader)) {}
    Channel(ChannelMode mode, std::unique_ptr<RecordWriter> writer, std::filesystem::path path)
        : mode_(mode), path_(std::move(path)), writer_(std::move(writer)) {}

    ChannelMode mode() const { return mode_; }
    // The file, for the cause of a failure.
    const std::filesystem::path& path() const { return path_; }
    RecordReader* reader() { return reader_.get(); }
    RecordWriter* writer() { return writer_.get(); }

private:
    ChannelMode mode_;
    std::filesystem::path path_;
    std::unique_ptr<RecordReader> reader_;
    std::unique_ptr<RecordWriter> writer_;
};

}  // namespace corvamel
