#!/usr/bin/env python3
"""A second, independent reading of the record rules, for the reliability
tests: the lines a file holds, their count, and what the clean-up, the sort
and an append must leave.

    records.py count FILE           number of lines
    records.py clean FILE OUT       the cleaned master file
    records.py sort FILE OUT        the sorted master file: every record whole,
                                    trimmed and upper-cased, in the order of
                                    the records padded with blanks
    records.py append FILE OUT TEXT the file after appending TEXT
"""
import functools
import sys

MARK, CR, LF = 26, 13, 10


def data_of(raw):
    """The bytes a reader sees: everything before the first end-of-file mark."""
    cut = raw.find(bytes([MARK]))
    return raw if cut < 0 else raw[:cut]


def lines(raw):
    d = data_of(raw)
    out, i, n = [], 0, len(d)
    while i < n:
        line, after_kept_lf = bytearray(), False
        while i < n:
            c = d[i]
            i += 1
            if c == 0:
                after_kept_lf = False
            elif c == LF:
                line.append(c)
                after_kept_lf = True
            elif c == CR and after_kept_lf:
                line.append(c)
                after_kept_lf = False
            elif c == CR:
                if i < n and d[i] == LF:
                    i += 1
                break
            else:
                line.append(c)
                after_kept_lf = False
        out.append(bytes(line))
    return out


def trim(b):
    return b.strip(b' ')


# Capitals of the accented lower-case letters of code page 850.
UPPER_ABOVE_127 = {129: 154, 130: 144, 131: 182, 132: 142, 133: 183, 134: 143, 135: 128, 136: 210,
                   137: 211, 138: 212, 139: 216, 140: 215, 141: 222, 145: 146, 147: 226, 148: 153,
                   149: 227, 150: 234, 151: 235, 152: 89, 155: 157, 160: 181, 161: 214, 162: 224,
                   163: 233, 164: 165, 166: 65, 167: 79, 198: 199, 228: 229, 231: 232, 236: 237}


def upper(b):
    return bytes(c - 32 if 97 <= c <= 122 else UPPER_ABOVE_127.get(c, c) for c in b)


def padded_order(a, b):
    width = max(16, len(a), len(b))
    a, b = a.ljust(width, b' '), b.ljust(width, b' ')
    return (a > b) - (a < b)


def main(argv):
    what = argv[1]
    raw = open(argv[2], 'rb').read()
    if what == 'count':
        print(len(lines(raw)))
    elif what == 'clean':
        kept = [trim(l) for l in lines(raw) if trim(l) not in (b'', b'0')]
        open(argv[3], 'wb').write(b''.join(l + b'\r\n' for l in kept))
    elif what == 'append':
        # A last line without a line end by the reading rules gets one
        # first, so the new line is not glued onto it: the shortest of none,
        # CR LF, or byte 0 and CR LF behind which a line reads back as a line
        # of its own while the lines in front read as before.
        d = data_of(raw)
        d += next(end for end in (b'', b'\r\n', b'\0\r\n') if lines(d + end + b'#') == lines(d) + [b'#'])
        open(argv[3], 'wb').write(d + argv[4].encode('latin-1') + b'\r\n')
    elif what == 'sort':
        records = sorted((upper(trim(l)) for l in lines(raw)), key=functools.cmp_to_key(padded_order))
        open(argv[3], 'wb').write(b''.join(l + b'\r\n' for l in records))
    else:
        sys.exit('unknown: ' + what)


if __name__ == '__main__':
    main(sys.argv)
