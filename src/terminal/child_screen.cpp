/*
 * Runs a libvterm terminal for a child process and mirrors its output in the program's own cells.
 * Bytes from the child go through vterm_input_write, which calls the static callbacks back before
 * it returns; these change the cells of the active buffer, the pen and the flags. In the other
 * direction, typed keys and libvterm's answers gather in one input string until the caller takes
 * it. The caller polls for a change and then asks for a picture, which clears the changed flag.
 * Rows and columns are 0-based inside, as in libvterm, and become 1-based only in the picture and
 * in cursor sequences.
 */
#include "terminal/child_screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "console/cp437.hpp"
#include "terminal/child_keys.hpp"
#include "terminal/renderer.hpp"
#include "terminal/vga_colours.hpp"

namespace corvamel {
namespace {

// ANSI numbers red 1 and blue 4, the PC the other way round, so the two bits change places: ANSI 1
// becomes PC 4.
std::uint8_t pc_from_ansi(int index) { return static_cast<std::uint8_t>(swap_red_and_blue(index)); }

// Compares squared distances in RGB, with the table's entries read as 0xRRGGBB. A distance of -1
// means none has been measured yet, and on a tie the lower PC number wins because the test is
// strict.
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

// A colour of libvterm's as a PC colour: the default one is the program's
// own, the 16 indexed ones are the PC's, any other is the nearest of them.
std::uint8_t pc_colour(const VTermState* state, VTermColor colour, std::uint8_t default_colour) {
    // This test comes first because a default colour also carries an RGB or indexed value, which
    // the lines below would otherwise match to a fixed PC colour.
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return default_colour;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return pc_from_ansi(colour.indexed.idx);
    // Indexes from 16 up are looked up in libvterm's palette; the conversion overwrites only this
    // function's copy of the colour.
    vterm_state_convert_color_to_rgb(state, &colour);
    return nearest_pc(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

std::string cursor_to(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

// The initialisers depend on terminal_ being declared before state_, since the state is obtained
// from the terminal.
ChildScreen::ChildScreen(const Screen& start, Colours colours, int rows)
    : terminal_(vterm_new(rows, screen_columns)),
      state_(vterm_obtain_state(terminal_)),
      start_(start),
      colours_(colours),
      rows_(rows),
      pen_colours_(colours),
      erase_colours_(colours) {
    vterm_set_utf8(terminal_, 1);
    vterm_output_set_callback(terminal_, &ChildScreen::on_output, this);
    // libvterm keeps the pointer to this table, so it must outlive the terminal. One table serves
    // every ChildScreen, as each callback gets its object through the last argument.
    static const VTermStateCallbacks callbacks = [] {
        VTermStateCallbacks c{};
        c.putglyph = &ChildScreen::on_glyph;
        c.movecursor = &ChildScreen::on_cursor;
        c.scrollrect = &ChildScreen::on_scroll;
        c.moverect = &ChildScreen::on_move;
        c.erase = &ChildScreen::on_erase;
        c.setpenattr = &ChildScreen::on_pen;
        c.settermprop = &ChildScreen::on_property;
        c.bell = &ChildScreen::on_bell;
        c.resize = &ChildScreen::on_resize;
        return c;
    }();
    // Both buffers need their size before the callbacks are set, because the reset below already
    // erases through them.
    for (Buffer& buffer : buffers_) blank(buffer, rows);
    // The callbacks must be in place before the reset, which reports the initial pen through them.
    // Until then the pen's zeroed colours are plain black, not the default ones.
    vterm_state_set_callbacks(state_, &callbacks, this);
    vterm_state_reset(state_, 1);
    load(start);
}

// Freeing the terminal also frees its state, so state_ needs no call of its own.
ChildScreen::~ChildScreen() { vterm_free(terminal_); }

void ChildScreen::blank(Buffer& buffer, int rows) {
    buffer.cells.assign(static_cast<std::size_t>(rows) * screen_columns, Cell{' ', colours_});
    buffer.order.resize(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) buffer.order[static_cast<std::size_t>(i)] = i;
}

// The end row and end column are exclusive, and the range is clamped to the screen. Rows are
// screen rows, looked up through the order table of the active buffer.
void ChildScreen::fill(int start_row, int end_row, int start_column, int end_column, Cell cell) {
    start_row = std::max(start_row, 0);
    end_row = std::min(end_row, rows_);
    start_column = std::max(start_column, 0);
    end_column = std::min(end_column, screen_columns);
    for (int r = start_row; r < end_row; ++r) std::fill(row(r) + start_column, row(r) + end_column, cell);
}

// The start picture goes in the way the renderer would paint it on a
// terminal whose contents are unknown, then the terminal is set up for the
// child: the whole screen to scroll, autowrap on, the default colours, the
// cursor shown where the model has it.
void ChildScreen::load(const Screen& start) {
    Screen picture = start;
    // Hidden while the picture is painted; the cursor is placed and shown at the end.
    picture.cursor_visible = false;
    TerminalState fresh;
    RenderOptions options;
    options.rows = rows_;
    // With autowrap off, a character in the last column cannot carry the cursor on to the next
    // row.
    std::string bytes = "\x1b[?7l";
    bytes += frame(Screen{}, picture, fresh, options);
    bytes += "\x1b[r\x1b[?7h\x1b[0m";
    // This has to follow the scroll region reset, which moves the cursor home. A cursor on row 25
    // is put on row 24 when there are only 24 rows.
    bytes += cursor_to(std::clamp(start.cursor_row, 1, rows_), std::clamp(start.cursor_column, 1, screen_columns));
    bytes += "\x1b[?25h";
    vterm_input_write(terminal_, bytes.data(), bytes.size());
    // Whatever the painting left here is not owed to the child, so its input and the bell start
    // out empty.
    input_.clear();
    bell_ = false;
    changed_ = true;
}

// A sequence or character cut off at the end of one call is completed by the next, as libvterm
// keeps its parser state. The changed flag is set even if the bytes turn out to alter nothing
// visible.
void ChildScreen::write(std::string_view bytes) {
    if (bytes.empty()) return;
    vterm_input_write(terminal_, bytes.data(), bytes.size());
    changed_ = true;
}

// Pieces without a key number are appended as they are. The others go through libvterm, whose
// encoding returns through on_output into the same string, so the typed order is kept. Up, for
// example, becomes ESC [ A, or ESC O A in application cursor mode.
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

// rows_ is not set here: vterm_set_size calls on_resize, which rebuilds the buffers and then
// updates it.
void ChildScreen::resize(int rows) {
    if (rows == rows_) return;
    vterm_set_size(terminal_, rows, screen_columns);
    changed_ = true;
}

Screen ChildScreen::picture() {
    changed_ = false;
    Screen picture = start_;
    // Row r of the child is row r + 1 of the model, and each row is copied as one run of 80 cells.
    for (int r = 0; r < rows_; ++r) std::copy_n(row(r), screen_columns, &picture.at(r + 1, 1));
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

// Works out the cell colours afresh from the stored pen, so turning bold or reverse off restores
// the plain colours. Bold is applied before the swap: foreground 7 on background 1 with bold and
// reverse gives 1 on 15, while an erase still uses 7 on 1.
void ChildScreen::update_pen() {
    std::uint8_t foreground = pc_colour(state_, pen_foreground_, colours_.foreground);
    std::uint8_t background = pc_colour(state_, pen_background_, colours_.background);
    // What an erase leaves shows the pen's background, as on other terminals.
    erase_colours_ = Colours{foreground, background};
    if (pen_bold_) foreground |= 8;
    if (pen_reverse_) std::swap(foreground, background);
    pen_colours_ = Colours{foreground, background};
}

// ---- libvterm's state callbacks ------------------------------------------------

int ChildScreen::on_glyph(VTermGlyphInfo* info, VTermPos position, void* self) {
    auto* screen = static_cast<ChildScreen*>(self);
    if (position.row < 0 || position.row >= screen->rows_ || position.col < 0 || position.col >= screen_columns)
        return 1;
    // Only the first code point is used, as a cell holds a single code page 437 character;
    // combining marks after it are dropped.
    const std::uint32_t character = info->chars[0];
    Cell* cells = screen->row(position.row);
    cells[position.col] = Cell{character == 0 ? std::uint8_t{' '} : cp437_nearest(character), screen->pen_colours_};
    // A wide character fills the next cell too.
    for (int column = position.col + 1; column < position.col + info->width && column < screen_columns; ++column)
        cells[column] = Cell{' ', screen->pen_colours_};
    return 1;
}

// The position is not stored, since picture() asks libvterm for it.
int ChildScreen::on_cursor(VTermPos, VTermPos, int visible, void* self) {
    static_cast<ChildScreen*>(self)->cursor_visible_ = visible != 0;
    return 1;
}

// A positive `downward` moves the content up, as a line feed on the last row does. With 25 rows
// and a value of 1, the order 0, 1, ... 24 becomes 1, ... 24, 0: storage row 0 is now the bottom
// row and is blanked, and no other cell is touched.
int ChildScreen::on_scroll(VTermRect rect, int downward, int rightward, void* self) {
    auto* screen = static_cast<ChildScreen*>(self);
    // Whole rows: the table of rows turns. Anything else libvterm does with
    // moves and erases.
    if (rightward != 0 || rect.start_col != 0 || rect.end_col != screen_columns || downward == 0) return 0;
    rect.start_row = std::max(rect.start_row, 0);
    rect.end_row = std::min(rect.end_row, screen->rows_);
    const int height = rect.end_row - rect.start_row;
    if (height <= 0) return 1;
    std::vector<int>& order = screen->buffers_[screen->active_].order;
    // Only the region's part of the table is turned, so rows outside a scroll region keep their
    // places.
    const auto first = order.begin() + rect.start_row;
    const auto last = order.begin() + rect.end_row;
    const Cell blank{' ', screen->erase_colours_};
    // Nothing of the region survives such a scroll, and a rotation by more than its height would
    // step outside it.
    if (std::abs(downward) >= height) {
        screen->fill(rect.start_row, rect.end_row, 0, screen_columns, blank);
    } else if (downward > 0) {
        std::rotate(first, first + downward, last);
        screen->fill(rect.end_row - downward, rect.end_row, 0, screen_columns, blank);
    } else {
        // `downward` is negative here. For rows 3 to 8 and a value of -2, the storage of rows 7
        // and 8 moves to rows 3 and 4, which are then blanked.
        std::rotate(first, last + downward, last);
        screen->fill(rect.start_row, rect.start_row - downward, 0, screen_columns, blank);
    }
    return 1;
}

// Used when on_scroll returns 0, for instance when characters are inserted within a row. The size
// comes from the source; of the destination only the top left corner matters.
int ChildScreen::on_move(VTermRect destination, VTermRect source, void* self) {
    auto* screen = static_cast<ChildScreen*>(self);
    const int height = source.end_row - source.start_row;
    const int width = source.end_col - source.start_col;
    if (height <= 0 || width <= 0) return 1;
    // Source and destination may overlap, so the cells pass through a copy; writing directly could
    // overwrite cells still to be read.
    std::vector<Cell> copy(static_cast<std::size_t>(height * width));
    for (int r = 0; r < height; ++r)
        std::copy_n(screen->row(source.start_row + r) + source.start_col, width, &copy[static_cast<std::size_t>(r * width)]);
    for (int r = 0; r < height; ++r)
        std::copy_n(&copy[static_cast<std::size_t>(r * width)], width,
                    screen->row(destination.start_row + r) + destination.start_col);
    return 1;
}

int ChildScreen::on_erase(VTermRect rect, int, void* self) {
    auto* screen = static_cast<ChildScreen*>(self);
    screen->fill(rect.start_row, rect.end_row, rect.start_col, rect.end_col, Cell{' ', screen->erase_colours_});
    return 1;
}

// Colours are kept in libvterm's form and mapped in update_pen. ANSI red with bold shows as PC 12
// and returns to 4 when bold ends.
int ChildScreen::on_pen(VTermAttr attribute, VTermValue* value, void* self) {
    auto* screen = static_cast<ChildScreen*>(self);
    switch (attribute) {
    case VTERM_ATTR_BOLD: screen->pen_bold_ = value->boolean != 0; break;
    case VTERM_ATTR_REVERSE: screen->pen_reverse_ = value->boolean != 0; break;
    case VTERM_ATTR_FOREGROUND: screen->pen_foreground_ = value->color; break;
    case VTERM_ATTR_BACKGROUND: screen->pen_background_ = value->color; break;
    default: return 1;  // underline, italic, blink, strike, fonts: no PC colour shows them
    }
    screen->update_pen();
    return 1;
}

int ChildScreen::on_property(VTermProp property, VTermValue* value, void* self) {
    auto* screen = static_cast<ChildScreen*>(self);
    if (property == VTERM_PROP_CURSORVISIBLE) screen->cursor_visible_ = value->boolean != 0;
    if (property == VTERM_PROP_ALTSCREEN) {
        const int wanted = value->boolean ? 1 : 0;
        // Asking for the screen already shown does nothing, so a repeated request does not clear
        // it. Changing active_ redirects row(), and with it all drawing and the picture; the
        // normal screen's cells wait untouched.
        if (wanted != screen->active_) {
            screen->active_ = wanted;
            // The alternate screen starts blank each time.
            if (wanted == 1) {
                // The order table can stay turned, since every cell gets the same value.
                for (Cell& cell : screen->buffers_[1].cells) cell = Cell{' ', screen->erase_colours_};
            }
        }
    }
    return 1;
}

int ChildScreen::on_bell(void* self) {
    static_cast<ChildScreen*>(self)->bell_ = true;
    return 1;
}

// 25 rows to 24 and back: a row goes at the top when the cursor is on the
// last one (as the line feeds that brought it there would have scrolled),
// else at the bottom; a row comes at the bottom.
int ChildScreen::on_resize(int rows, int, VTermPos* delta, void* self) {
    auto* screen = static_cast<ChildScreen*>(self);
    VTermPos cursor;
    vterm_state_get_cursorpos(screen->state_, &cursor);
    const int old_rows = screen->rows_;
    // With the cursor on row 24 (0-based), going from 25 rows to 24 gives 24 - 23 = 1 row dropped
    // at the top. With it on row 10 the result is 0, and the bottom row is lost instead.
    const int drop_top = rows < old_rows ? std::max(0, cursor.row - (rows - 1)) : 0;
    // The hidden buffer is resized too, because row() relies on both having rows_ rows. Rows are
    // copied in screen order, so each new table starts out straight.
    for (Buffer& buffer : screen->buffers_) {
        Buffer resized;
        resized.cells.assign(static_cast<std::size_t>(rows) * screen_columns, Cell{' ', screen->erase_colours_});
        resized.order.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            resized.order[static_cast<std::size_t>(r)] = r;
            const int from = r + drop_top;
            // When the screen grows, rows past the old end have no source and stay blank.
            if (from < old_rows)
                std::copy_n(&buffer.cells[static_cast<std::size_t>(buffer.order[static_cast<std::size_t>(from)]) * screen_columns],
                            screen_columns, &resized.cells[static_cast<std::size_t>(r) * screen_columns]);
        }
        buffer = std::move(resized);
    }
    screen->rows_ = rows;
    // libvterm adds this to its cursor row, so the cursor moves up together with its text.
    if (delta) delta->row -= drop_top;
    screen->changed_ = true;
    return 1;
}

// Receives both libvterm's answers to the child and the keys encoded for type().
void ChildScreen::on_output(const char* bytes, std::size_t length, void* self) {
    static_cast<ChildScreen*>(self)->input_.append(bytes, length);
}

}  // namespace corvamel
