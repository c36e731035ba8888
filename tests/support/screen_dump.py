#!/usr/bin/env python3
"""Reads a terminal's own picture of its screen, as xterm's print-immediate
writes it with colours (printModeImmediate 2: each row its cells with SGR
sequences, ended by a carriage return and line feed), and prints it in one of
two forms:

  text     the rows as text, trailing blanks removed
  colours  the rows as "FG/BG" pairs of ANSI colour numbers (0-15, or "d"
           for the terminal's default), one pair a cell, blanks between

Usage: screen_dump.py text|colours FILE
"""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;]*)m")
OTHER = re.compile(r"\x1b(#[0-9]|\[[0-9;?]*[A-Za-z]|[()][0-9A-Za-z])")


def cells(row):
    """The cells of one row: (character, foreground, background)."""
    fg = bg = "d"
    bold = reverse = False
    out = []
    i = 0
    while i < len(row):
        m = SGR.match(row, i)
        if m:
            codes = [int(c) if c else 0 for c in m.group(1).split(";")]
            k = 0
            while k < len(codes):
                c = codes[k]
                if c == 0:
                    fg = bg = "d"
                    bold = reverse = False
                elif c == 1:
                    bold = True
                elif c == 7:
                    reverse = True
                elif 30 <= c <= 37:
                    fg = str(c - 30)
                elif c == 39:
                    fg = "d"
                elif 40 <= c <= 47:
                    bg = str(c - 40)
                elif c == 49:
                    bg = "d"
                elif 90 <= c <= 97:
                    fg = str(c - 90 + 8)
                elif 100 <= c <= 107:
                    bg = str(c - 100 + 8)
                elif c in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
                    if c == 38:
                        fg = str(codes[k + 2])
                    else:
                        bg = str(codes[k + 2])
                    k += 2
                k += 1
            i = m.end()
            continue
        m = OTHER.match(row, i)
        if m:
            i = m.end()
            continue
        ch = row[i]
        i += 1
        if ch in "\r\n":
            continue
        f, b = fg, bg
        if bold and f.isdigit() and int(f) < 8:
            f = str(int(f) + 8)
        if reverse:
            f, b = b, f
        out.append((ch, f, b))
    return out


def main():
    form, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8", errors="replace") as f:
        rows = f.read().split("\n")
    if rows and rows[-1] == "":
        rows.pop()
    for row in rows:
        row_cells = cells(row)
        if form == "text":
            print("".join(c for c, _, _ in row_cells).rstrip())
        else:
            print(" ".join(f"{fg}/{bg}" for _, fg, bg in row_cells))


if __name__ == "__main__":
    main()
