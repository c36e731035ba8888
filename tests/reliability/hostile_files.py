#!/usr/bin/env python3
"""Writes the hostile master files of the reliability tests.

    hostile_files.py list          the case names
    hostile_files.py NAME OUT      the master file of case NAME
"""
import random
import sys


def numbered(count):
    return b''.join(b'P%05d\r\n' % i for i in range(count))


CASES = {
    'nul_bytes': lambda: b'AB\0C\r\n\0\0\0\r\n\0\r\nDEF\0\r\n0\0\r\n',
    'mark_in_the_middle': lambda: b'ONE\r\nTWO\x1aTHREE\r\nFOUR\r\n',
    'mark_at_the_end': lambda: b'ONE\r\nTWO\r\n\x1a',
    'mark_first': lambda: b'\x1aONE\r\nTWO\r\n',
    'cr_only': lambda: b'ONE\rTWO\r\rTHREE\r',
    'lf_only': lambda: b'ONE\nTWO\n\nTHREE\n',
    'mixed_line_ends': lambda: b'one\r\nTwo\rTHREE\nFOUR\n\rfive\r\n\r\n  0  \r\n\n\r\nSIX',
    'no_final_line_end': lambda: b'ALPHA\r\nBETA',
    'megabyte_line': lambda: b'SHORT\r\n' + b'l' * (1 << 20) + b'\r\nEND\r\n',
    'binary_garbage': lambda: random.Random(26).randbytes(64 * 1024),
    'blanks_commas_quotes': lambda: b'  lead\r\ntrail  \r\na,b\r\n"quoted"\r\n"half\r\n\t tab\r\n',
    'lines_32767': lambda: numbered(32767),
    'lines_32768': lambda: numbered(32768),
}

if __name__ == '__main__':
    if sys.argv[1] == 'list':
        print('\n'.join(CASES))
    else:
        open(sys.argv[2], 'wb').write(CASES[sys.argv[1]]())
