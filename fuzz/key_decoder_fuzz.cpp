// Any bytes, in any split and timing, into the key decoder: every key it
// gives is a real key, and once the input ends nothing is left half decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "terminal/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using corvamel::KeyDecoder;
    using corvamel::Special;
    for (KeyDecoder::Input input : {KeyDecoder::Input::terminal, KeyDecoder::Input::stream}) {
        KeyDecoder decoder(input);
        double now = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // Bytes of 0xF0 and above also stand for time passing (a pause
            // between reads), so timeouts land anywhere in a sequence.
            if (data[i] >= 0xf0 && i + 1 < size && data[i + 1] == 0xf0) {
                now += 0.001 * (data[i] - 0xf0) * 10;
                decoder.timeout(now);
            }
            decoder.feed(data[i], now);
        }
        decoder.end_of_input();
        if (decoder.pending()) std::abort();
        while (std::optional<corvamel::Key> key = decoder.next_key()) {
            if (key->special > Special::other) std::abort();
            if (key->special == Special::function && (key->function_number < 1 || key->function_number > 10))
                std::abort();
        }
    }
    return 0;
}
