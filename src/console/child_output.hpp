// What a child process writes, put onto the screen model the way a plain
// terminal would show it: characters at the cursor in the current colours,
// CR to column 1, LF to the next row (the text area scrolls on row 24),
// BS one column back, TAB to the next multiple of 8, a wrap after column 80
// when the next character comes. UTF-8 is mapped back to code page 437 ('?'
// for what has no glyph or does not decode); escape sequences and other
// control codes are dropped. What a full-screen child draws on its own
// alternate screen (between ESC [?1049h and ESC [?1049l, or the older 47
// and 1047) is not kept: it goes when the child leaves that screen, and the
// screen under it shows again. The bytes may arrive in pieces of any size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvamel {

class Console;

class ChildOutput {
public:
    explicit ChildOutput(Console& console) : console_(console) {}

    void feed(std::string_view bytes);
    // The output has ended: an unfinished character shows as '?'.
    void finish();

private:
    void byte(std::uint8_t b);
    void put(std::uint8_t code);
    void control(std::uint8_t b);
    void new_line();
    void finish_character(char32_t character);
    void finish_csi(std::uint8_t final_byte);

    enum class Escape { none, started, csi, osc, osc_escape };

    Console& console_;
    Escape escape_ = Escape::none;
    std::string csi_;        // the parameter and intermediate bytes of a CSI
    bool alternate_ = false;  // the child draws on its own alternate screen
    char32_t partial_ = 0;  // the UTF-8 character being assembled
    int needed_ = 0;        // continuation bytes it still needs
    int length_ = 0;        // its full length in bytes
};

}  // namespace corvamel
