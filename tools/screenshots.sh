#!/bin/bash
# Makes the README's pictures again from the real program:
#   docs/main-menu.png       the main menu on an 80x25 terminal (tmux), with
#                            its colours and the key line
#   docs/reminder-sheet.png  a single reminder sheet printed through CUPS to
#                            cups-pdf, the top of the page through pdftoppm
# Usage: bash tools/screenshots.sh BINARY (make screenshots). Installs what
# is missing from Debian's packages (tmux, python3-pil, fonts-dejavu-core,
# and CUPS with cups-pdf for the sheet); printing needs root.
set -euo pipefail
binary=$(realpath "${1:?usage: screenshots.sh BINARY}")
repo=$(cd "$(dirname "$0")/.." && pwd)
docs="$repo/docs"

need=()
command -v tmux > /dev/null || need+=(tmux)
/usr/bin/python3 -c 'import PIL' 2> /dev/null || need+=(python3-pil)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || need+=(fonts-dejavu-core)
if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    apt-get update -q && apt-get install -y -q --no-install-recommends "${need[@]}"
fi

work=$(mktemp -d)
sock="$work/tmux.sock"
cleanup() {
    tmux -S "$sock" kill-server 2> /dev/null || true
    [ "$(type -t cups_stop)" = function ] && cups_stop
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"  # the spooler's filters run as lp

wait_for() {  # TEXT: waits, at most 10 s, until the pane shows it
    local tries
    for tries in $(seq 100); do
        tmux -S "$sock" capture-pane -p -t shot | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "the program did not show: $1" >&2
    exit 1
}

# ---- the main menu
mkdir "$work/menu"
cp "$repo/data/PassMast.arc" "$work/menu/"
tmux -S "$sock" -f /dev/null new-session -d -s shot -x 80 -y 25 -c "$work/menu" \
    "TERM=tmux-256color '$binary'; sleep 60"
tmux -S "$sock" send-keys -t shot Space  # ends the start-up picture
wait_for "Option (1-7) :?"
sleep 0.3
tmux -S "$sock" capture-pane -p -e -N -t shot > "$work/menu.txt"
cursor=$(tmux -S "$sock" display -p -t shot '#{cursor_x},#{cursor_y}')
tmux -S "$sock" kill-server
/usr/bin/python3 "$repo/tools/render_terminal.py" "$work/menu.txt" "$docs/main-menu.png" --cursor "$cursor"
echo "wrote $docs/main-menu.png"

# ---- a reminder sheet, through the spooler
source "$repo/tests/printing/cups_spooler.sh"
cups_require
mkdir "$work/spool" "$work/sheet"
cups_start "$work/spool"
cd "$work/sheet"
printf '"Tiger7"\r\n' > Selected.dat
# Print menu, continue, single sheet: correct, not added, for "Home Mail",
# print; then back to the main menu and exit.
printf ' 5\rc2ynHome Mail\rp47\ry' | env -u CORVAMEL_PRINTER HOME="$work" "$binary" > screens.txt
job=$(cups_wait_jobs 1)
pdf=$(cups_pdf_of_job "$job")
# The sheet fills the top of an A4 page: its full width and 1.9 inches,
# at 110 dpi, with a thin grey edge so that the paper shows on a white page.
pdftoppm -png -r 110 -singlefile -x 0 -y 0 -W 910 -H 210 "$pdf" "$work/sheet"
/usr/bin/python3 -c 'import sys; from PIL import Image, ImageOps
ImageOps.expand(Image.open(sys.argv[1]), border=1, fill=(160, 160, 160)).save(sys.argv[2], optimize=True)' \
    "$work/sheet.png" "$docs/reminder-sheet.png"
echo "wrote $docs/reminder-sheet.png"
