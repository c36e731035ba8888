#!/usr/bin/env bash
# make run: starts the program in the demo folder, with a copy of the sample
# master file when the folder has none, and sheets printed into the folder's
# printout.txt unless CORVAMEL_PRINTER says otherwise. One line before the
# program says where sheets go; once it has ended (its screen hid that line)
# another says where the sheets printed in this run went, when any were.
# Ends with the program's exit code.
# Usage: tools/run_demo.sh PROGRAM DEMO-FOLDER
set -u
program=$1
demo=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$demo" || exit 1
# The demo's master file will hold the passwords typed into it: readable by
# its owner alone, as every file the program makes itself.
if [ ! -e "$demo/PassMast.arc" ] && [ ! -L "$demo/PassMast.arc" ]; then
    install -m 600 "$source_dir/data/PassMast.arc" "$demo/PassMast.arc" || exit 1
elif [ -f "$demo/PassMast.arc" ] && [ ! -L "$demo/PassMast.arc" ]; then
    chmod go= "$demo/PassMast.arc"  # made by an older make run, 0644
fi

if [ -n "${CORVAMEL_PRINTER:-}" ]; then
    printer=$CORVAMEL_PRINTER
    # The program runs in the demo folder: a relative path is taken from there.
    case $printer in
        '|'* | /*) shown=$printer ;;
        *) shown=$demo/$printer ;;
    esac
    echo "Printed sheets go to $shown (CORVAMEL_PRINTER)."
else
    printer=$(cd "$demo" && pwd)/printout.txt
    shown=$demo/printout.txt
    echo "Printed sheets go to $shown (set CORVAMEL_PRINTER to print elsewhere, '|lp' for the spooler)."
fi

# What went to a spooler cannot be seen from here; what went to a file can.
printed_to_file() { [ "${printer:0:1}" != '|' ] && [ -f "$shown" ]; }
size() { if printed_to_file; then stat -c %s "$shown"; else echo 0; fi; }
before=$(size)

(cd "$demo" && CORVAMEL_PRINTER=$printer exec "$program")
rc=$?

if printed_to_file && [ "$(size)" != "$before" ]; then
    echo "sheets printed this run: $shown"
fi
exit "$rc"
