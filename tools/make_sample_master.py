#!/usr/bin/env python3
"""Writes the sample master file data/PassMast.arc.

The candidates are made-up pronounceable words (syllables of an onset, a
vowel and sometimes a closing consonant), some followed by two digits, upper
case, 2 to 16 characters, one to a line with CR LF line ends, in the order
they were made (unsorted, so that SORT has work to do), every first letter
about equally common. No word list is used, so the file carries no one
else's licence.

The generator has its own small random number generator (splitmix64) with a
fixed seed, so the same file comes out on every machine and Python version:

    python3 tools/make_sample_master.py            # writes data/PassMast.arc
    python3 tools/make_sample_master.py --check    # exits 1 if it differs
"""

import argparse
import pathlib
import sys

SEED = 0x434F5256414D454C  # fixed: the file must not change between runs
COUNT = 3000

ONSETS = ["B", "C", "D", "F", "G", "H", "J", "K", "L", "M", "N", "P", "R", "S", "T", "V", "W", "Z",
          "BR", "CH", "CL", "DR", "FL", "FR", "GR", "KR", "PL", "PR", "SH", "SK", "SL", "SP", "ST",
          "TH", "TR", "QU", "Y", "X", ""]
VOWELS = ["A", "E", "I", "O", "U", "A", "E", "O", "AI", "EA", "OU", "IO", "EE", "OO", "Y"]
CODAS = ["", "", "", "N", "R", "S", "T", "L", "M", "X", "K", "ND", "NT", "RK", "ST", "SH", "CK"]

# Length the generator aims for: short ones are rare, six to ten common.
TARGET_LENGTHS = [2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8,
                  9, 9, 9, 9, 10, 10, 10, 11, 11, 12, 12, 13, 14, 15, 16]


class SplitMix64:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def pick(self, items):
        return items[self.below(len(items))]


def make_word(rng):
    target = rng.pick(TARGET_LENGTHS)
    with_digits = target >= 6 and rng.below(8) == 0
    letters = target - 2 if with_digits else target
    # Whole syllables only, so no word ends in a cut-off cluster; a closing
    # consonant mostly on the last syllable keeps the words pronounceable.
    word = ""
    while len(word) < letters:
        word += rng.pick(ONSETS) + rng.pick(VOWELS)
        if len(word) >= letters or rng.below(4) == 0:
            word += rng.pick(CODAS)
    if with_digits:
        word += "%02d" % rng.below(100)
    return word


def make_master():
    # Every first letter gets its share, so that a search by any letter finds
    # something; the words stay in the order they were made.
    rng = SplitMix64(SEED)
    letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)]
    quota = {letter: COUNT // 26 + (1 if i < COUNT % 26 else 0) for i, letter in enumerate(letters)}
    seen = set()
    words = []
    while len(words) < COUNT:
        word = make_word(rng)
        if 2 <= len(word) <= 16 and word not in seen and quota[word[0]] > 0:
            quota[word[0]] -= 1
            seen.add(word)
            words.append(word)
    return "".join(word + "\r\n" for word in words).encode("ascii")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the file instead of writing it")
    parser.add_argument("--output", default=str(pathlib.Path(__file__).resolve().parent.parent
                                               / "data" / "PassMast.arc"))
    args = parser.parse_args()
    data = make_master()
    out = pathlib.Path(args.output)
    if args.check:
        if not out.exists() or out.read_bytes() != data:
            print(f"{out} differs from what the generator makes", file=sys.stderr)
            return 1
        return 0
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
