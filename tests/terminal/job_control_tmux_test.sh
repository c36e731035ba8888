#!/bin/bash
# The real binary as a job of an interactive shell with job control (a tmux
# pane running sh with set -m). Ctrl+Z gives the terminal back (the normal
# screen, the terminal's settings as before the program started) and stops
# the program, which the shell reports; `fg` takes the terminal again and
# redraws. During the start-up picture's pause Ctrl+Z is no key that ends
# the pause; at an answer the typed text and the keys typed behind Ctrl+Z
# are kept. Where there is no job control (the program is the pane's own
# command), Ctrl+Z is refused with the bell and the answer stays as it was.
set -u
source "$(dirname "$0")/../support/tmux.sh"

printf 'ALPHA\r\n' > PassMast.arc
show() { t display -p -t "$tmux_pane" "$1"; }
# wait_count TEXT N: waits, at most 10 s, until N lines of the pane hold TEXT.
wait_count() {
    for _ in $(seq 200); do
        [ "$(pane | grep -cF -- "$1")" -ge "$2" ] && return 0
        sleep 0.05
    done
    fail "waited in vain for $2 lines of: $1"
}
# wait_show FORMAT VALUE: waits, at most 10 s, until tmux shows VALUE for FORMAT.
wait_show() {
    for _ in $(seq 200); do
        [ "$(show "$1")" = "$2" ] && return 0
        sleep 0.05
    done
    fail "$1 is $(show "$1"), want $2"
}
# typed COMMAND: types a command line at the shell's prompt.
typed() {
    keys -l "$1"
    keys Enter
}

tmux_start S "env -u COMSPEC PS1='jc\$ ' ENV=/dev/null sh -i"
wait_for 'jc$'
typed "set -m; stty -g > '$work/before'; echo set-\$((6*7))"
wait_for 'set-42'
typed "'$CORVAMEL'"

# ---- Ctrl+Z during the pause of the start-up picture
wait_for '____'
keys C-z
wait_count 'Stopped' 1
wait_show '#{alternate_on} #{cursor_flag}' '0 1'
wait_count 'jc$' 3
typed "stty -g > '$work/stopped'; echo saved-\$((6*7))"
wait_for 'saved-42'
cmp -s "$work/before" "$work/stopped" || fail "stopped: the terminal settings were not given back"
typed fg
wait_for '____'
[ "$(show '#{alternate_on} #{cursor_flag}')" = "1 0" ] || fail "not the program's screen again after fg"
# The pause goes on (about 3.5 s were left): Ctrl+Z did not end it.
sleep 0.5
pane | grep -qF '____' || fail "Ctrl+Z ended the pause"
wait_for 'Option (1-7) :?'
[ "$(row 25 | cut -c1-15)" = '1       2Backup' ] || fail "the key line was not drawn again"

# ---- Ctrl+Z at an answer with typed text; a key typed behind it stays queued
keys -l '12'
wait_for 'Option (1-7) :? 12'
keys C-z 3
wait_count 'Stopped' 2
wait_show '#{alternate_on}' 0
wait_count 'jc$' 5
typed fg
wait_for 'Option (1-7) :? 123'
[ "$(show '#{alternate_on} #{cursor_flag}')" = "1 1" ] || fail "at the answer again: want the alternate screen, cursor shown"
keys BSpace BSpace BSpace 7 Enter
wait_for 'Are You Sure'
keys y
wait_show '#{alternate_on}' 0
wait_count 'jc$' 6
typed "echo rc=\$?; stty -g > '$work/after'"
wait_for 'rc=0'
cmp -s "$work/before" "$work/after" || fail "the terminal settings were not given back at the end"

# ---- no job control: the program is the command of the pane
tmux_start P "env -u COMSPEC '$CORVAMEL'; echo \$? > '$work/rc'; exec sleep 30"
wait_for '____'
keys q
wait_for 'Option (1-7) :?'
keys -l '12'
wait_for 'Option (1-7) :? 12'
[ "$(show '#{window_bell_flag}')" = 0 ] || fail "a bell before Ctrl+Z"
keys C-z 3
wait_for 'Option (1-7) :? 123'
[ "$(show '#{alternate_on} #{window_bell_flag}')" = "1 1" ] || fail "Ctrl+Z without job control: want it refused with the bell"
keys BSpace BSpace BSpace 7 Enter
wait_for 'Are You Sure'
keys y
wait_rc 0
echo "ok"
