#!/usr/bin/env bash
# The functions a short run executes lie together at the start of the
# program's code, as src/start_up_order.txt lists them: the start and exit in
# one span of at most 64 KiB (the pages the kernel maps around one touch)
# from the first byte of .text, and most of the names the list gives still
# the program's own (a list left behind by renamed code orders nothing).
# Skipped for a build linked without the order (no lld, the sanitizer and
# fuzz builds).
set -u
[ "${CORVAMEL_START_UP_ORDERED:-0}" = 1 ] || { echo "not linked with the start-up order"; exit 77; }
command -v nm > /dev/null && command -v readelf > /dev/null || { echo "no binutils"; exit 77; }

python3 - "$CORVAMEL" "$SOURCE_DIR/src/start_up_order.txt" <<'EOF'
import re, subprocess, sys

binary, order = sys.argv[1], sys.argv[2]
failures = []

# The first group of the list: the functions of the start and exit.
groups, current = [], None
for line in open(order).read().splitlines():
    heading = re.match(r"^# (.+): (\d+)$", line)
    if heading:
        current = []
        groups.append((heading.group(1), int(heading.group(2)), current))
    elif line and not line.startswith("#") and current is not None:
        current.append(line)
if not groups or groups[0][0] != "start and exit":
    sys.exit(f"{order}: no group of the start and exit")
for name, count, names in groups:
    if count != len(names):
        failures.append(f"group '{name}' says {count} functions and lists {len(names)}")
start_and_exit = groups[0][2]

comment = subprocess.run(["readelf", "-p", ".comment", binary], capture_output=True, text=True).stdout
if "LLD" not in comment:
    failures.append("the program was not linked by lld")

text = None
for line in subprocess.run(["readelf", "-SW", binary], capture_output=True, text=True, check=True).stdout.splitlines():
    fields = line.replace("[ ", "[").split()
    if len(fields) > 3 and fields[1] == ".text":
        text = int(fields[3], 16)
symbols = {}
for line in subprocess.run(["nm", "-S", "--defined-only", binary], capture_output=True, text=True,
                           check=True).stdout.splitlines():
    fields = line.split()
    if len(fields) == 4:
        symbols.setdefault(fields[3], (int(fields[0], 16), int(fields[1], 16)))
    elif len(fields) == 3:
        symbols.setdefault(fields[2], (int(fields[0], 16), 0))

found = [symbols[name] for name in start_and_exit if name in symbols]
if len(found) < 0.9 * len(start_and_exit):
    missing = [name for name in start_and_exit if name not in symbols]
    failures.append(f"{len(missing)} of the {len(start_and_exit)} functions of the start and exit are not in the "
                    f"program (run tools/start_up_order.py again): {', '.join(missing[:5])}")
if found and text is not None:
    low = min(start for start, _ in found)
    high = max(start + size for start, size in found)
    if low - text >= 64 * 1024 or high - text > 64 * 1024:
        failures.append(f"the start and exit span {low - text:#x}-{high - text:#x} of .text, not its first 64 KiB")
    print(f"start and exit: {len(found)} of {len(start_and_exit)} functions in .text+{low - text:#x}-"
          f"{high - text:#x} ({(high - low) / 1024:.1f} KiB)")
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
EOF
