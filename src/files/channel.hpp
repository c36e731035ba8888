// One channel of the file layer: a file open for exactly one of reading,
// writing (as a whole) or appending.
#pragma once

#include <memory>

#include "files/record_reader.hpp"
#include "files/record_writer.hpp"

namespace corvamel {

enum class ChannelMode { reading, writing, appending };

class Channel {
public:
    explicit Channel(std::unique_ptr<RecordReader> reader)
        : mode_(ChannelMode::reading), reader_(std::move(reader)) {}
    Channel(ChannelMode mode, std::unique_ptr<RecordWriter> writer) : mode_(mode), writer_(std::move(writer)) {}

    ChannelMode mode() const { return mode_; }
    RecordReader* reader() { return reader_.get(); }
    RecordWriter* writer() { return writer_.get(); }

private:
    ChannelMode mode_;
    std::unique_ptr<RecordReader> reader_;
    std::unique_ptr<RecordWriter> writer_;
};

}  // namespace corvamel
