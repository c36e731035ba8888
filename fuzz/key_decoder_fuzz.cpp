// Bytes from a terminal or a pipe through the key decoder and on into the
// line editor. Input: a first byte choosing the mode, then the bytes; in
// terminal mode each byte comes with a second one giving the gap before
// it (and whether the caller's clock settled a sequence there).
// Checked: no crash; a key names a real key; never more keys than bytes;
// a half-received sequence always has a deadline on a terminal and is
// settled within as many timeouts as bytes were fed (no spin); the editor
// keeps its cursor inside its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/key_decoder.hpp"
#include "console/line_editor.hpp"

namespace {

using corvamel::Key;
using corvamel::KeyDecoder;
using corvamel::Special;

void check(bool ok) {
    if (!ok) std::abort();
}

struct Drain {
    corvamel::LineEditor editor;
    std::size_t keys = 0;

    void from(KeyDecoder& decoder) {
        while (auto key = decoder.next_key()) {
            ++keys;
            check(key->special <= Special::other);
            if (key->special == Special::function) check(key->function_number >= 1 && key->function_number <= 10);
            if (key->special != Special::none) check(key->ch == 0);
            if (key->special != Special::function) check(key->function_number == 0);
            if (key->special != Special::function) {
                editor.handle(*key);
                check(editor.cursor() <= editor.text().size());
                check(editor.text().size() <= corvamel::LineEditor::max_length);
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool terminal = data[0] & 1;
    const bool report = data[0] & 2;
    KeyDecoder decoder(terminal ? KeyDecoder::Input::terminal : KeyDecoder::Input::stream);
    if (report) decoder.expect_cursor_report();
    Drain drain;
    std::size_t fed = 0;
    double now = 0;
    if (terminal) {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            const std::uint8_t gap = data[i + 1];
            now += (gap >> 1) * 0.001;
            if (gap & 1) decoder.timeout(now);
            decoder.feed(data[i], now);
            ++fed;
            if (decoder.pending()) check(decoder.pending_deadline().has_value());
            drain.from(decoder);
        }
        for (std::size_t settle = 0; decoder.pending(); ++settle) {
            check(settle <= fed);
            const auto deadline = decoder.pending_deadline();
            check(deadline.has_value());
            now = *deadline + 0.001;
            decoder.timeout(now);
            drain.from(decoder);
        }
    } else {
        for (std::size_t i = 1; i < size; ++i) {
            decoder.feed(data[i]);
            ++fed;
            drain.from(decoder);
        }
        decoder.end_of_input();
        check(!decoder.pending());
        drain.from(decoder);
    }
    (void)decoder.take_cursor_report();
    check(drain.keys <= fed);
    return 0;
}
