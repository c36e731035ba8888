// The special keys among the bytes a real terminal sends, told apart from
// the rest so that they can be sent on to a child's terminal the way the
// child's modes ask for (ESC O A rather than ESC [ A once the child has
// asked for application cursor keys). The forms of every common terminal
// family are known (xterm, VTE, tmux and screen, rxvt, the Linux console:
// the forms the key decoder knows, mapped here to libvterm's keys), with
// their Shift, Alt and Ctrl forms. Everything else (text, control codes,
// Alt+key, sequences no key of this table has, a sequence cut off at the
// end of the bytes) is passed on as it came.
#pragma once

#include <string_view>
#include <vector>

namespace corvamel {

struct TypedPiece {
    std::string_view bytes;  // what the terminal sent for it
    int key = 0;             // a libvterm key (VTermKey), or 0: pass `bytes` on as they are
    int modifiers = 0;       // libvterm modifier bits: 1 Shift, 2 Alt, 4 Ctrl
};

std::vector<TypedPiece> split_typed_keys(std::string_view bytes);

}  // namespace corvamel
