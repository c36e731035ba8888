# Sourced by the tests that drive the real binary on a terminal: tmux
# sessions 80 columns wide on a server of the test's own, whose panes are
# typed into and read back as text. Without tmux the test is skipped.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
command -v tmux > /dev/null || { echo "tmux not installed"; exit 77; }

# A test that needs a fresh server (one just killed may still be going)
# names another socket.
tmux_socket=$work/tmux.sock
tmux_pane=
at_exit 'tmux -S "$tmux_socket" kill-server 2> /dev/null'

t() { tmux -S "$tmux_socket" "$@"; }
# tmux_start NAME COMMAND [ROWS]: a session NAME of 80 x ROWS (25) running the
# shell command COMMAND in the current folder; its pane is the one the
# helpers below type into and read.
tmux_start() {
    tmux_pane=$1
    t -f /dev/null new-session -d -x 80 -y "${3:-25}" -s "$1" -c "$PWD" "$2"
}
# tmux_program [COMMAND]: a session S of 80 x 25 running COMMAND (the binary
# by default) in the current folder; the exit code goes to the file rc for
# wait_rc, and the pane stays open to be read.
tmux_program() { tmux_start S "${1:-"'$CORVAMEL'"}; echo \$? > '$PWD/rc'; exec sleep 30"; }
# past_picture: ends the start-up picture with a blank, then waits for the main menu.
past_picture() {
    wait_for '____'
    keys ' '
    wait_for 'Option (1-7)'
}

fail() {
    echo "FAIL: $*"
    if [ -n "$tmux_pane" ] && t has-session -t "$tmux_pane" 2> /dev/null; then
        echo "--- pane:"
        pane
    fi
    exit 1
}
pane() { t capture-pane -p -t "$tmux_pane" 2> /dev/null; }
# row N: row N of the pane, without trailing blanks.
row() { pane | sed -n "${1}p" | sed 's/ *$//'; }
keys() { t send-keys -t "$tmux_pane" "$@"; }

# wait_for [-E] TEXT: waits, at most 10 s, until a line of the pane holds
# TEXT (with -E: matches the extended regular expression TEXT).
wait_for() {
    local how=-F
    [ "$1" = -E ] && { how=-E; shift; }
    for _ in $(seq 200); do
        pane | grep -q "$how" -- "$1" && return 0
        sleep 0.05
    done
    fail "waited in vain for: $1"
}
# wait_gone [-E] TEXT: waits, at most 10 s, until no line of the pane holds TEXT.
wait_gone() {
    local how=-F
    [ "$1" = -E ] && { how=-E; shift; }
    for _ in $(seq 200); do
        pane | grep -q "$how" -- "$1" || return 0
        sleep 0.05
    done
    fail "still shown: $1"
}
# wait_rc CODE [FILE...]: waits, at most 10 s, until the pane's script has
# written the program's exit code to the file rc (and the FILEs are written),
# and checks the code.
wait_rc() {
    local want=$1 file ready
    shift
    for _ in $(seq 200); do
        ready=1
        for file in rc "$@"; do [ -s "$file" ] || ready=; done
        [ -n "$ready" ] && break
        sleep 0.05
    done
    [ "$(cat rc 2> /dev/null)" = "$want" ] || fail "exit code $(cat rc 2> /dev/null), want $want"
}
# exit_from_main_menu [FILE...]: at the main menu, item 7 and Y; checks
# that the program ended with 0 (once the FILEs are written too).
exit_from_main_menu() {
    wait_for 'Option (1-7)'
    keys 7 Enter
    wait_for 'Are You Sure'
    keys y
    wait_rc 0 "$@"
}
