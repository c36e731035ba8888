# Sourced by the tests that run the real binary in real terminal emulators:
# a virtual X server of the test's own (Xvfb, on a display number it picks
# itself, so tests may run side by side), terminals typed into with xdotool
# and read back as the terminal itself shows its screen. xterm writes its
# screen with every cell's colours (its print-immediate action, bound to
# F12); rxvt-unicode (print-pipe, the Print key) and st (printscreen,
# Shift+Print, into its -o file) write their text. Without Xvfb or xdotool
# the test is skipped.
x_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$x_support/common.sh"
for tool in Xvfb xdotool python3; do
    command -v "$tool" > /dev/null || { echo "$tool not installed"; exit 77; }
done
# The program draws code page 437 glyphs as UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset COLORTERM

term_kind=
term_rows=
term_window=
term_dir=
term_pid=
term_count=0

fail() {
    echo "FAIL: $*"
    if [ -n "$term_dir" ] && term_dump 2> /dev/null; then
        echo "--- $term_kind shows:"
        cat "$term_dir/screen"
    fi
    exit 1
}

# x_start: the X server, for the rest of the test.
x_start() {
    local number_file=$work/display
    : > "$number_file"
    Xvfb -displayfd 3 -screen 0 2200x1400x24 -nolisten tcp -noreset 3> "$number_file" > "$work/xvfb.log" 2>&1 &
    local server=$!
    at_exit "kill $server 2> /dev/null; wait $server 2> /dev/null"
    for _ in $(seq 100); do
        [ -s "$number_file" ] && break
        sleep 0.05
    done
    [ -s "$number_file" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=:$(tr -d '\n' < "$number_file")
}

# term_installed KIND: whether the terminal KIND (xterm, urxvt, st) is here.
term_installed() { command -v "$1" > /dev/null; }

# term_start KIND COLUMNS ROWS SCRIPT: a terminal of COLUMNS x ROWS running
# `sh SCRIPT`; it becomes the one the helpers below type into and read.
term_start() {
    term_kind=$1
    term_rows=$3
    term_count=$((term_count + 1))
    term_dir=$work/term$term_count
    mkdir -p "$term_dir"
    local name=corvamel-test-$$-$term_count
    case $term_kind in
    xterm)
        xterm -name "$name" -geometry "$2x$3" -u8 \
            -xrm "XTerm*printFileImmediate: $term_dir/dump" -xrm 'XTerm*printModeImmediate: 2' \
            -xrm 'XTerm*printAttributes: 2' -xrm 'XTerm*VT100.translations: #override <Key>F12: print-immediate()' \
            -e sh "$4" > "$term_dir/terminal.log" 2>&1 &
        ;;
    urxvt)
        urxvt -name "$name" -geometry "$2x$3" \
            -print-pipe "cat > '$term_dir/dump.tmp'; mv '$term_dir/dump.tmp' '$term_dir/dump'" \
            -e sh "$4" > "$term_dir/terminal.log" 2>&1 &
        ;;
    st)
        st -n "$name" -g "$2x$3" -o "$term_dir/io" -e sh "$4" > "$term_dir/terminal.log" 2>&1 &
        ;;
    esac
    term_pid=$!
    at_exit "kill $term_pid 2> /dev/null"
    term_window=
    for _ in $(seq 100); do
        term_window=$(xdotool search --classname "$name" 2> /dev/null | head -1)
        [ -n "$term_window" ] && break
        sleep 0.05
    done
    [ -n "$term_window" ] || fail "$term_kind did not open a window: $(cat "$term_dir/terminal.log")"
}

term_stop() {
    kill "$term_pid" 2> /dev/null
    wait "$term_pid" 2> /dev/null
    term_dir=
}

term_focus() { xdotool windowfocus --sync "$term_window" 2> /dev/null || xdotool windowfocus "$term_window"; }

# term_type TEXT: types TEXT as a person would.
term_type() {
    term_focus
    xdotool type --delay 5 -- "$1"
}
# term_keys KEY...: presses keys by X name (Return, Escape, ctrl+t, ...).
term_keys() {
    term_focus
    xdotool key --delay 20 "$@"
}
# term_click: a left click inside the window.
term_click() {
    term_focus
    xdotool mousemove --window "$term_window" 60 60 click 1
}

# waits until FILE exists and has stopped growing
wait_written() {
    local size=-1 now
    for _ in $(seq 100); do
        if [ -e "$1" ]; then
            now=$(stat -c %s "$1")
            [ "$now" = "$size" ] && [ "$now" -gt 0 ] && return 0
            size=$now
        fi
        sleep 0.03
    done
    return 1
}

# term_dump: what the terminal shows now, into $term_dir/screen (the rows as
# text, trailing blanks removed) and, from xterm, $term_dir/colours (each
# cell's "FG/BG" in ANSI colour numbers, "d" for the terminal's default).
term_dump() {
    case $term_kind in
    xterm)
        rm -f "$term_dir"/dump*
        term_keys F12
        local file
        for _ in $(seq 100); do
            file=$(ls "$term_dir"/dump* 2> /dev/null | head -1)
            [ -n "$file" ] && break
            sleep 0.03
        done
        [ -n "$file" ] && wait_written "$file" || return 1
        python3 "$x_support/screen_dump.py" text "$file" > "$term_dir/screen"
        python3 "$x_support/screen_dump.py" colours "$file" > "$term_dir/colours"
        ;;
    urxvt)
        rm -f "$term_dir/dump"
        term_keys Print
        wait_written "$term_dir/dump" || return 1
        sed 's/ *$//' "$term_dir/dump" > "$term_dir/screen"
        ;;
    st)
        # The -o file gets what the program writes too: the dump is taken
        # while the program is quiet, and one with anything else in it
        # (an escape sequence, a carriage return, a row too many) is not one.
        local before
        wait_written "$term_dir/io" || return 1
        before=$(stat -c %s "$term_dir/io")
        term_keys shift+Print
        for _ in $(seq 100); do
            [ "$(stat -c %s "$term_dir/io")" -gt "$before" ] && break
            sleep 0.03
        done
        wait_written "$term_dir/io" || return 1
        tail -c +"$((before + 1))" "$term_dir/io" | sed 's/ *$//' > "$term_dir/screen"
        [ "$(wc -l < "$term_dir/screen")" = "$term_rows" ] && ! grep -q $'[\r\e]' "$term_dir/screen" || return 1
        ;;
    esac
}

# term_row N: row N of the last dump.
term_row() { sed -n "${1}p" "$term_dir/screen"; }
# term_colours N: the colours of row N's cells in the last dump (xterm).
term_colours() { sed -n "${1}p" "$term_dir/colours"; }

# term_wait_for [-E] TEXT: dumps the screen until a row holds TEXT (with -E:
# matches the extended regular expression), at most 10 s.
term_wait_for() {
    local how=-F
    [ "$1" = -E ] && { how=-E; shift; }
    local until=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$until" ]; do
        term_dump && grep -q "$how" -- "$1" "$term_dir/screen" && return 0
        sleep 0.05
    done
    fail "$term_kind: waited in vain for: $1"
}
# term_wait_gone TEXT: dumps the screen until no row holds TEXT, at most 10 s.
term_wait_gone() {
    local until=$((SECONDS + 10))
    while [ "$SECONDS" -lt "$until" ]; do
        term_dump && ! grep -qF -- "$1" "$term_dir/screen" && return 0
        sleep 0.05
    done
    fail "$term_kind: still shown: $1"
}
