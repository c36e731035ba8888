#!/usr/bin/env python3
"""Draws a terminal screen, as tmux captured it, as a PNG picture.

Input: the output of `tmux capture-pane -p -e -N` (text with the SGR colour
sequences in force, every row to its full width). Colours are those of a PC
text screen: the 16 terminal colours map to the VGA palette, so light grey
on blue looks as it does in a console. Bold makes the foreground bright,
as on a PC; reverse video swaps the colours. 256-colour and direct RGB
sequences are drawn as given.

    python3 tools/render_terminal.py CAPTURE PNG [--cursor X,Y]

Needs Pillow (Debian: python3-pil) and a monospaced TrueType font
(Debian: fonts-dejavu-core).
"""

import argparse
import re
import sys

from PIL import Image, ImageDraw, ImageFont

# VGA text-mode colours, in ANSI order (black red green yellow blue magenta
# cyan white), then the bright ones.
PALETTE = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
DEFAULT_FG = 7
DEFAULT_BG = 0

FONTS = [
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMono.ttf",
]

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def colour_256(n):
    if n < 16:
        return PALETTE[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    grey = 8 + 10 * (n - 232)
    return (grey, grey, grey)


class Attributes:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = DEFAULT_FG  # a palette index or an RGB tuple
        self.bg = DEFAULT_BG
        self.bold = False
        self.reverse = False

    def apply(self, parameters):
        codes = [int(p) if p else 0 for p in re.split("[;:]", parameters)] if parameters else [0]
        i = 0
        while i < len(codes):
            code = codes[i]
            if code == 0:
                self.reset()
            elif code == 1:
                self.bold = True
            elif code == 22:
                self.bold = False
            elif code == 7:
                self.reverse = True
            elif code == 27:
                self.reverse = False
            elif 30 <= code <= 37:
                self.fg = code - 30
            elif 90 <= code <= 97:
                self.fg = code - 90 + 8
            elif code == 39:
                self.fg = DEFAULT_FG
            elif 40 <= code <= 47:
                self.bg = code - 40
            elif 100 <= code <= 107:
                self.bg = code - 100 + 8
            elif code == 49:
                self.bg = DEFAULT_BG
            elif code in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    value = colour_256(codes[i + 2])
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    value = tuple(codes[i + 2:i + 5])
                    i += 4
                else:
                    value = None
                if value is not None:
                    if code == 38:
                        self.fg = value
                    else:
                        self.bg = value
            i += 1

    def colours(self):
        fg, bg = self.fg, self.bg
        if self.bold and isinstance(fg, int) and fg < 8:
            fg += 8
        fg = PALETTE[fg] if isinstance(fg, int) else fg
        bg = PALETTE[bg] if isinstance(bg, int) else bg
        return (bg, fg) if self.reverse else (fg, bg)


def parse(text, columns):
    """Rows of cells (character, foreground, background)."""
    attributes = Attributes()
    rows = []
    for line in text.split("\n"):
        cells = []
        position = 0
        for match in SGR.finditer(line):
            for ch in line[position:match.start()]:
                cells.append((ch, *attributes.colours()))
            attributes.apply(match.group(1))
            position = match.end()
        for ch in line[position:]:
            cells.append((ch, *attributes.colours()))
        # Cells tmux left out at the end of a row are blanks in the colours in force.
        while len(cells) < columns:
            cells.append((" ", *attributes.colours()))
        rows.append(cells[:columns])
    return rows


def load_font(size):
    for path in FONTS:
        try:
            return ImageFont.truetype(path, size)
        except OSError:
            continue
    sys.exit("no monospaced TrueType font found (install fonts-dejavu-core)")


def render(rows, cursor, size):
    font = load_font(size)
    ascent, descent = font.getmetrics()
    cell_w = round(font.getlength("M"))
    cell_h = ascent + descent
    border = cell_w
    frame = rows[0][0][2]
    image = Image.new("RGB", (2 * border + cell_w * len(rows[0]), 2 * border + cell_h * len(rows)), frame)
    draw = ImageDraw.Draw(image)
    for y, cells in enumerate(rows):
        for x, (ch, fg, bg) in enumerate(cells):
            left, top = border + x * cell_w, border + y * cell_h
            draw.rectangle([left, top, left + cell_w - 1, top + cell_h - 1], fill=bg)
            if ch != " ":
                draw.text((left, top), ch, font=font, fill=fg)
    if cursor is not None:
        x, y = cursor
        if 0 <= y < len(rows) and 0 <= x < len(rows[y]):
            fg = rows[y][x][1]
            left, top = border + x * cell_w, border + y * cell_h
            draw.rectangle([left, top + cell_h - 3, left + cell_w - 1, top + cell_h - 2], fill=fg)
    return image


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("capture")
    parser.add_argument("png")
    parser.add_argument("--cursor", help="X,Y of the cursor, from 0 (tmux's cursor_x,cursor_y)")
    parser.add_argument("--columns", type=int, default=80)
    parser.add_argument("--rows", type=int, default=25)
    parser.add_argument("--size", type=int, default=16, help="font size in pixels")
    args = parser.parse_args()

    with open(args.capture, encoding="utf-8") as f:
        text = f.read()
    rows = parse(text.rstrip("\n"), args.columns)[:args.rows]
    if len(rows) != args.rows:
        sys.exit(f"{args.capture}: {len(rows)} rows, want {args.rows}")
    cursor = tuple(int(v) for v in args.cursor.split(",")) if args.cursor else None
    render(rows, cursor, args.size).save(args.png, optimize=True)


if __name__ == "__main__":
    main()
