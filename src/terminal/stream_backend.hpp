// Stream mode, for scripts and pipes: keys are read from a file descriptor
// as bytes and decoded like terminal input (without timing: what follows an
// ESC decides); each screen the program shows when it begins to wait, and
// the last one, is written as 25 lines of UTF-8 text followed by a line
// holding a form feed, whenever it differs from the screen written before.
#pragma once

#include <array>
#include <optional>

#include "console/backend.hpp"
#include "terminal/key_decoder.hpp"

namespace corvamel {

class StreamBackend : public Backend {
public:
    StreamBackend(int input_fd, int output_fd);
    ~StreamBackend() override;
    StreamBackend(const StreamBackend&) = delete;
    StreamBackend& operator=(const StreamBackend&) = delete;

    void present(const Screen& screen, Moment moment) override;
    std::optional<Key> wait_key(std::optional<double> deadline) override;
    std::optional<Key> key_ready() override;
    void flush_input() override { decoder_.reset(); }
    void bell() override {}
    double monotonic_seconds() override;
    float time_of_day() override;
    bool is_screen() const override { return false; }
    // The child reads /dev/null; its output goes to `output` through a pipe.
    ChildRun run_child(const std::vector<std::string>& argv, const Screen& model, Colours colours,
                       const std::function<void(std::string_view)>& output) override;
    void finish(const Screen& screen) override;

private:
    // Reads what the input has within `timeout_ms` (-1: waits for it) into
    // the decoder and says whether bytes came; notes the end of the input.
    bool read_input(int timeout_ms);
    void write_screen(const Screen& screen);

    int input_fd_;
    int output_fd_;
    KeyDecoder decoder_{KeyDecoder::Input::stream};
    bool input_ended_ = false;
    bool output_lost_ = false;
    bool finished_ = false;
    std::optional<Screen> last_written_;
    // Here rather than in read_input's frame: a page of stack that frame
    // would touch at its two ends on every run, for the few bytes most reads
    // bring. Small for the same reason: keys come a few at a time, and each
    // untouched KiB here spreads the stack of every run further.
    std::array<char, 512> input_buffer_;
};

}  // namespace corvamel
