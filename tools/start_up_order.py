#!/usr/bin/env python3
"""Writes src/start_up_order.txt: the functions a run of the program executes.

Most runs are short (start, one or two menus, exit), and on a short run the
cost of the program's own code is the pages of it that are mapped: each first
touch of a code page maps the 16 around it, and every page mapped is unmapped
again at exit. The linker (lld, see cmake/start_up_order.cmake) places the
functions this file names first, in its order, so that a short run touches a
few pages of code instead of most of the binary.

The file is made by running the Release binary under valgrind's callgrind on
the sample master file, once for each session below, and listing the
functions of the binary each one executed: those of the start and exit first,
then what each further session adds, in name order within a session so that a
change of the code shows as a small change of the file.

    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVAMEL_TESTS=OFF
    cmake --build build-release
    python3 tools/start_up_order.py build-release/corvamel

A name the binary no longer has is passed over by the linker, so a stale file
costs start-up time, never a build; run this again after moving code between
functions the start-up runs.
"""

import argparse
import functools
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
SAMPLE = ROOT / "data" / "PassMast.arc"
OUTPUT = ROOT / "src" / "start_up_order.txt"

# A password the sample does not hold.
NEW_PASSWORD = "QZXWQZXWQZXWQZXW"

# (session, keys in stream mode): the start-up picture is dismissed with a
# space, and each session ends with item 7 and Y.
SESSIONS = [
    ("start and exit", " 7\ry"),
    ("search by length and letter", " 1\r6\rA\rye7\ry"),
    ("the listing, two pages", " 3\ra\r\rEND\r7\ry"),
    ("ADD", f" 4\r{NEW_PASSWORD}\ryEND\r7\ry"),
    ("SORT", " SORT\r7\ry"),
    ("CLEAN", " CLEAN\ry\r7\ry"),
]

HEADER = """\
# The functions a run executes, for the linker to place first (lld's
# --symbol-ordering-file): those of the start and exit, then what a search,
# the listing, ADD, SORT and CLEAN add. Made by tools/start_up_order.py from
# the Release binary; names the binary lacks are passed over.
"""


def executed_functions(binary, keys, work):
    """The binary's own functions that one session executes (mangled names)."""
    folder = work / "folder"
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir()
    shutil.copyfile(SAMPLE, folder / "PassMast.arc")
    profile = work / "callgrind.out"
    (folder / "keys").write_bytes(keys.encode("latin-1"))
    with open(folder / "keys", "rb") as stdin, open(folder / "screens.txt", "wb") as out:
        run = subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", f"--callgrind-out-file={profile}",
                              str(binary)], stdin=stdin, stdout=out, stderr=subprocess.PIPE, cwd=folder,
                             env={"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"})
    if run.returncode != 0:
        sys.exit(f"start_up_order: the session ended with exit code {run.returncode}:\n{run.stderr.decode()}")
    screens = (folder / "screens.txt").read_bytes().decode("utf-8", "replace")
    if "Are You Sure (Y/N)" not in screens:
        sys.exit("start_up_order: the session did not reach the exit question")
    listing = subprocess.run(["callgrind_annotate", "--threshold=100", str(profile)], capture_output=True,
                             text=True, check=True).stdout
    own = re.compile(r"^\s*[\d,]+ \([\s\d.]+%\)\s+\S*?:(\S+) \[" + re.escape(str(binary)) + r"\]$")
    names = set()
    for line in listing.splitlines():
        match = own.match(line)
        if match:
            # callgrind marks a function's second entry into a recursion with 'N.
            name = re.sub(r"'\d+$", "", match.group(1))
            # The C run-time's start files have code callgrind names by
            # address only (_start, the constructors' caller).
            names.add(function_at(binary, int(name, 16)) if name.startswith("0x") else name)
    names.discard(None)
    return names


@functools.cache
def code_symbols(binary):
    """The binary's code symbols, (address, name), in address order."""
    listing = subprocess.run(["nm", "-n", "--defined-only", str(binary)], capture_output=True, text=True,
                             check=True).stdout
    return [(int(fields[0], 16), fields[2]) for fields in (line.split() for line in listing.splitlines())
            if len(fields) == 3 and fields[1] in "tTwW"]


def function_at(binary, address):
    """The name of the binary's code symbol at or before `address` (the start
    files' symbols have no size), or None."""
    before = [name for start, name in code_symbols(binary) if start <= address]
    return before[-1] if before else None


def entry_point(binary):
    """The function the program starts at (_start), which callgrind counts below main."""
    header = subprocess.run(["readelf", "-h", str(binary)], capture_output=True, text=True, check=True).stdout
    return function_at(binary, int(re.search(r"Entry point address:\s+0x([0-9a-f]+)", header).group(1), 16))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", type=pathlib.Path, help="the Release binary (build-release/corvamel)")
    parser.add_argument("--output", type=pathlib.Path, default=OUTPUT)
    args = parser.parse_args()
    if not shutil.which("valgrind") or not shutil.which("callgrind_annotate"):
        sys.exit("start_up_order: needs valgrind (apt-get install valgrind)")
    binary = args.binary.resolve()
    listed, lines = set(), [HEADER]
    with tempfile.TemporaryDirectory() as work:
        for session, keys in SESSIONS:
            names = executed_functions(binary, keys, pathlib.Path(work)) - listed
            if not listed:
                names.add(entry_point(binary))
            lines.append(f"# {session}: {len(names)}\n")
            lines += [name + "\n" for name in sorted(names)]
            listed |= names
    args.output.write_text("".join(lines))
    print(f"{args.output}: {len(listed)} functions")


if __name__ == "__main__":
    main()
