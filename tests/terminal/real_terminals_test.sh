#!/bin/bash
# The real binary in real terminal emulators under X (xterm, rxvt-unicode and
# st, those installed), typed into as a person would and read back as the
# terminal itself shows its screen. The main menu's rows (and in xterm its
# colours); a command's output kept beside "Press Any Key to Return", every
# cell painted; a command's last row and cursor kept; what a command sets on
# its terminal (line drawing, insert mode, a scroll region with origin mode,
# mouse tracking, application cursor keys, its own alternate screen) left
# behind with it; a window of 200 x 60, where the program and its commands
# keep to 80 x 25; the interactive shell and back; at the exit the
# terminal's own screen given back as it was; and the window closed while a
# command runs, which leaves nothing of the command behind.
set -u
source "$(dirname "$0")/../support/x_terminal.sh"

printf 'ALPHA\r\n' > PassMast.arc
x_start

key_line='1       2Backup 3Restor 4Sort←  5Clean← 6       7       8       9       10'

# run_script NAME: a script for the terminal that shows a line of its own,
# runs the program and notes its exit code, then keeps the window open.
run_script() {
    cat > "$work/$1.sh" << EOS
cd '$work' || exit 1
clear
echo "BEFORE-THE-PROGRAM"
env -u COMSPEC SHELL=/bin/sh PS1='corvamel-test\$ ' ENV=/dev/null '$CORVAMEL'
echo \$? > '$work/$1.rc'
exec sleep 600
EOS
    rm -f "$work/$1.rc"
    echo "$work/$1.sh"
}

past_picture() {
    term_wait_for '____'
    term_type ' '
    term_wait_for 'Option (1-7) :?'
}

# command_output COMMAND: option 2 of the shell menu with COMMAND, up to
# "Press Any Key to Return" (the shell menu must be shown).
command_output() {
    term_type 2
    term_keys Return
    term_wait_for 'Enter Dos Command >'
    term_type "$1"
    term_keys Return
    term_wait_for 'Press Any Key to Return'
}

# every_cell_painted ROWS: in xterm, no cell of rows 1-ROWS shows the
# terminal's default colours.
every_cell_painted() {
    [ "$term_kind" = xterm ] || return 0
    local row
    for row in $(seq "$1"); do
        term_colours "$row" | grep -q 'd' && fail "$term_kind: row $row has cells in the terminal's default colours: $(term_colours "$row")"
    done
    return 0
}

session() {
    local kind=$1 script
    script=$(run_script "$kind")
    term_start "$kind" 80 25 "$script"
    past_picture

    # ---- the main menu
    [ "$(term_row 1)" = '                            ** Corvamel 1.0 **' ] || fail "$kind: menu title"
    [ "$(term_row 16)" = '                      Option (1-7) :?' ] || fail "$kind: menu prompt"
    [ "$(term_row 25)" = "$key_line" ] || fail "$kind: key line: '$(term_row 25)'"
    if [ "$kind" = xterm ]; then
        # light grey on blue, the labels black on light grey
        [ "$(term_colours 1 | tr ' ' '\n' | sort -u)" = 7/4 ] || fail "$kind: row 1 is not light grey on blue"
        [ "$(term_colours 25 | cut -d' ' -f10-15 | tr ' ' '\n' | sort -u)" = 0/7 ] || fail "$kind: the Backup label"
        every_cell_painted 25
    fi

    # ---- a command's output stays beside "Press Any Key to Return"
    term_type 6
    term_keys Return
    term_wait_for 'Dos Shell Menu'
    command_output 'ls -la'
    grep -q ' PassMast.arc$' "$term_dir/screen" || fail "$kind: the output of ls -la is gone"
    [ "$(term_row 23)" = '                         Press Any Key to Return' ] || fail "$kind: Press Any Key not on row 23"
    every_cell_painted 25

    # ---- the last row and the cursor a command leaves: a line end brings
    # the cursor back to row 24, the text area scrolled; row 25 stays
    term_type q
    term_wait_for 'Option (1-3):?'
    command_output 'seq 1 30; printf LASTLINE-NOEOL'
    [ "$(term_row 25)" = 'LASTLINE-NOEOL' ] || fail "$kind: the command's last row was wiped: '$(term_row 25)'"
    [ "$(term_row 22)" = '30' ] || fail "$kind: row 22 is '$(term_row 22)', not 30"
    term_type q
    term_wait_for 'Option (1-3):?'
    command_output "printf 'PROGRESS 100%%\\r'"
    grep -q '^PROGRESS 100%$' "$term_dir/screen" || fail "$kind: the progress line was wiped"

    # ---- what a command sets on its terminal stays there
    term_type q
    term_wait_for 'Option (1-3):?'
    command_output "printf '\\033(0\\033[4h\\033[5;10r\\033[?6h\\033[?1000h\\033[?1h'"
    term_type q
    term_wait_for 'Option (1-3):?'
    [ "$(term_row 8)" = '                        1.  Shell To Dos' ] || fail "$kind: the menu after the modes: '$(term_row 8)'"
    [ "$(term_row 6)" = '                              Dos Shell Menu' ] || fail "$kind: the title after the modes"
    # No mouse report is typed into an answer by a click.
    term_click
    sleep 0.3
    term_dump
    [ "$(term_row 12)" = '                        Option (1-3):?' ] || fail "$kind: a click typed '$(term_row 12)'"
    # The cursor keys edit the answer as they always do.
    term_type 'ab'
    term_keys Left Left
    term_type 'c'
    term_wait_for 'Option (1-3):? cb'
    term_keys Escape
    term_wait_gone 'Option (1-3):? cb'
    # A command that uses its own alternate screen, and writes after leaving it.
    command_output "printf '\\033[?1049hOWN-SCREEN'; sleep 0.2; printf '\\033[?1049l'; echo AFTER-ITS-SCREEN"
    grep -q '^OWN-SCREEN' "$term_dir/screen" && fail "$kind: the command's alternate screen stayed"
    grep -q '^AFTER-ITS-SCREEN$' "$term_dir/screen" || fail "$kind: the output after its alternate screen is not shown"
    grep -q 'Enter Dos Command > ? printf' "$term_dir/screen" || fail "$kind: the screen under the command's is gone"

    # ---- the interactive shell and back
    term_type q
    term_wait_for 'Option (1-3):?'
    term_type 1
    term_keys Return
    term_wait_for 'corvamel-test$'
    term_type 'echo in-the-shell-$((6*7))'
    term_keys Return
    term_wait_for 'in-the-shell-42'
    term_type exit
    term_keys Return
    term_wait_gone 'corvamel-test$'
    term_wait_for 'Option (1-3):?'
    [ "$(term_row 6)" = '                              Dos Shell Menu' ] || fail "$kind: the menu after the shell"
    every_cell_painted 25

    # ---- back to the main menu: its key line on row 25; then the exit
    term_type 3
    term_keys Return
    term_wait_for 'Option (1-7) :?'
    [ "$(term_row 25)" = "$key_line" ] || fail "$kind: key line after the commands: '$(term_row 25)'"
    term_type 7
    term_keys Return
    term_wait_for 'Are You Sure (Y/N) :'
    term_type y
    for _ in $(seq 100); do
        [ -s "$work/$kind.rc" ] && break
        sleep 0.05
    done
    [ "$(cat "$work/$kind.rc" 2> /dev/null)" = 0 ] || fail "$kind: exit code $(cat "$work/$kind.rc" 2> /dev/null)"
    term_dump
    [ "$(term_row 1)" = BEFORE-THE-PROGRAM ] || fail "$kind: the terminal's own screen was not given back"
    grep -qE 'AFTER-ITS-SCREEN|Corvamel|Press Any Key' "$term_dir/screen" && fail "$kind: the program's screen is left on the terminal's own"
    if [ "$kind" = xterm ]; then
        [ "$(term_colours 1 | tr ' ' '\n' | sort -u)" = d/d ] || fail "$kind: the terminal's own screen is not in its own colours"
    fi
    term_stop
}

# A window of 200 x 60: the program and its commands keep to 80 x 25.
big_window() {
    local kind=$1 script
    script=$(run_script "$kind-big")
    term_start "$kind" 200 60 "$script"
    past_picture
    term_type 6
    term_keys Return
    term_wait_for 'Dos Shell Menu'
    command_output 'stty size; seq 1 40'
    [ "$(term_row 23)" = '                         Press Any Key to Return' ] || fail "$kind 200x60: Press Any Key not on row 23"
    [ "$(term_row 22)" = 40 ] || fail "$kind 200x60: row 22 is '$(term_row 22)', not 40"
    [ "$(term_row 1)" = 19 ] || fail "$kind 200x60: row 1 is '$(term_row 1)', not 19"
    local row
    for row in $(seq 26 60); do
        [ -z "$(term_row "$row")" ] || fail "$kind 200x60: row $row holds '$(term_row "$row")'"
    done
    term_type q
    term_wait_for 'Option (1-3):?'
    command_output 'stty size'
    grep -q '^25 80$' "$term_dir/screen" || fail "$kind 200x60: the command's terminal is not 80 x 25"
    term_stop
}

# The window closed while a command runs that ignores hang-ups: the program
# ends (two hang-ups come, from the terminal and from the system), and what
# is left of the command is killed after its grace.
window_closed() {
    local kind=$1 script pid
    script=$(run_script "$kind-closed")
    term_start "$kind" 80 25 "$script"
    past_picture
    term_type 6
    term_keys Return
    term_wait_for 'Dos Shell Menu'
    term_type 2
    term_keys Return
    term_wait_for 'Enter Dos Command >'
    term_type "trap '' HUP; echo \$\$ > '$work/command.pid'; echo started; sleep 60; echo still-here"
    term_keys Return
    term_wait_for started
    pid=$(cat "$work/command.pid")
    xdotool windowclose "$term_window" 2> /dev/null || kill -HUP "$term_pid"
    for _ in $(seq 120); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2> /dev/null && { kill -KILL "$pid"; fail "$kind: the command outlived the closed window"; }
    term_dir=
}

tested=
for kind in xterm urxvt st; do
    term_installed "$kind" || continue
    session "$kind"
    big_window "$kind"
    tested="$tested $kind"
done
[ -n "$tested" ] || { echo "no terminal emulator installed"; exit 77; }
term_installed xterm && window_closed xterm
echo "ok:$tested"
