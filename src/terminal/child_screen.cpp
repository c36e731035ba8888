#include "terminal/child_screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "console/cp437.hpp"
#include "terminal/child_keys.hpp"
#include "terminal/renderer.hpp"

namespace corvamel {
namespace {

constexpr std::array<std::uint32_t, 16> vga_rgb{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// ANSI colour numbers count red as bit 0 and blue as bit 2; PC ones the
// other way round. Bit 3 is the bright half in both.
std::uint8_t pc_from_ansi(int index) {
    return static_cast<std::uint8_t>(((index & 1) << 2) | (index & 2) | ((index & 4) >> 2) | (index & 8));
}

std::uint8_t nearest_pc(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::uint8_t best = 0;
    long best_distance = -1;
    for (std::size_t pc = 0; pc < vga_rgb.size(); ++pc) {
        const long dr = long(red) - long((vga_rgb[pc] >> 16) & 0xff);
        const long dg = long(green) - long((vga_rgb[pc] >> 8) & 0xff);
        const long db = long(blue) - long(vga_rgb[pc] & 0xff);
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::uint8_t>(pc);
        }
    }
    return best;
}

std::uint8_t pc_colour(const VTermScreen* screen, VTermColor colour, std::uint8_t default_colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return default_colour;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return pc_from_ansi(colour.indexed.idx);
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return nearest_pc(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// The end of a line a wide character fills: the cell behind it.
constexpr std::uint32_t wide_character_rest = 0xFFFFFFFFu;

Cell model_cell(const VTermScreen* screen, const VTermScreenCell& cell, Colours defaults) {
    std::uint8_t foreground = pc_colour(screen, cell.fg, defaults.foreground);
    std::uint8_t background = pc_colour(screen, cell.bg, defaults.background);
    if (cell.attrs.bold) foreground |= 8;
    if (cell.attrs.reverse) std::swap(foreground, background);
    const std::uint32_t character = cell.chars[0];
    const std::uint8_t code =
        character == 0 || character == wide_character_rest ? std::uint8_t{' '} : cp437_nearest(character);
    return Cell{code, Colours{foreground, background}};
}

std::string cursor_to(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

ChildScreen::ChildScreen(const Screen& start, Colours colours, int rows)
    : terminal_(vterm_new(rows, screen_columns)),
      screen_(vterm_obtain_screen(terminal_)),
      state_(vterm_obtain_state(terminal_)),
      start_(start),
      colours_(colours),
      rows_(rows) {
    vterm_set_utf8(terminal_, 1);
    vterm_output_set_callback(terminal_, &ChildScreen::on_output, this);
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = [](VTermProp property, VTermValue* value, void* self) {
            return ChildScreen::on_property(property, value, self);
        };
        c.bell = &ChildScreen::on_bell;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    load(start);
}

ChildScreen::~ChildScreen() { vterm_free(terminal_); }

// The start picture goes in the way the renderer would paint it on a
// terminal whose contents are unknown, then the terminal is set up for the
// child: the whole screen to scroll, autowrap on, the default colours, the
// cursor shown where the model has it.
void ChildScreen::load(const Screen& start) {
    Screen picture = start;
    picture.cursor_visible = false;
    TerminalState fresh;
    RenderOptions options;
    options.rows = rows_;
    std::string bytes = "\x1b[?7l";
    bytes += frame(Screen{}, picture, fresh, options);
    bytes += "\x1b[r\x1b[?7h\x1b[0m";
    bytes += cursor_to(std::clamp(start.cursor_row, 1, rows_), std::clamp(start.cursor_column, 1, screen_columns));
    bytes += "\x1b[?25h";
    vterm_input_write(terminal_, bytes.data(), bytes.size());
    input_.clear();
    bell_ = false;
    changed_ = true;
}

void ChildScreen::write(std::string_view bytes) {
    if (bytes.empty()) return;
    vterm_input_write(terminal_, bytes.data(), bytes.size());
    changed_ = true;
}

void ChildScreen::type(std::string_view bytes) {
    for (const TypedPiece& piece : split_typed_keys(bytes)) {
        if (piece.key == 0)
            input_.append(piece.bytes);
        else
            vterm_keyboard_key(terminal_, static_cast<VTermKey>(piece.key), static_cast<VTermModifier>(piece.modifiers));
    }
}

std::string ChildScreen::take_input() {
    std::string taken;
    taken.swap(input_);
    return taken;
}

void ChildScreen::resize(int rows) {
    if (rows == rows_) return;
    rows_ = rows;
    vterm_set_size(terminal_, rows, screen_columns);
    changed_ = true;
}

Screen ChildScreen::picture() {
    changed_ = false;
    Screen picture = start_;
    VTermScreenCell cell;
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
            picture.at(row + 1, column + 1) = model_cell(screen_, cell, colours_);
        }
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(state_, &cursor);
    picture.cursor_row = std::clamp(cursor.row + 1, 1, rows_);
    picture.cursor_column = std::clamp(cursor.col + 1, 1, screen_columns);
    picture.cursor_visible = cursor_visible_;
    return picture;
}

bool ChildScreen::take_bell() {
    const bool rang = bell_;
    bell_ = false;
    return rang;
}

int ChildScreen::on_property(int property, void* value, void* self) {
    auto* screen = static_cast<ChildScreen*>(self);
    if (property == VTERM_PROP_CURSORVISIBLE) screen->cursor_visible_ = static_cast<VTermValue*>(value)->boolean != 0;
    screen->changed_ = true;
    return 1;
}

int ChildScreen::on_bell(void* self) {
    static_cast<ChildScreen*>(self)->bell_ = true;
    return 1;
}

void ChildScreen::on_output(const char* bytes, std::size_t length, void* self) {
    static_cast<ChildScreen*>(self)->input_.append(bytes, length);
}

}  // namespace corvamel
