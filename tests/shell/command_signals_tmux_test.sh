#!/bin/bash
# The real binary on a terminal (tmux, 80x25): SIGTERM, SIGHUP and SIGQUIT
# while a command of the shell menu runs (option 2) and while the
# interactive interpreter runs (option 1). The signal goes on to the
# command; what is left of it after the grace (a command or a shell that
# ignores the signal, the job an interactive shell runs in its foreground)
# is killed, also when a second stop signal follows the first; the program
# ends with 128 + the signal, and the terminal is given back exactly as on
# any other exit: the normal screen, the settings as before the program
# started, and the next prompt in the terminal's default colours.
set -u
source "$(dirname "$0")/../support/tmux.sh"

show() { t display -p -t "$tmux_pane" "$1"; }
# running PID: the process is there and has not ended.
running() {
    local state
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat" 2> /dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}
# wait_file FILE: waits, at most 10 s, until FILE has been written.
wait_file() {
    for _ in $(seq 200); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    fail "$1 was not written"
}
# prompt_colours TEXT: the colours in which the pane shows TEXT, "default
# default" for the terminal's own (the SGR state of tmux's -e capture runs on
# across lines).
prompt_colours() {
    t capture-pane -p -e -t "$tmux_pane" | python3 -c '
import re, sys
text = sys.stdin.read()
at = text.find(sys.argv[1])
if at < 0:
    sys.exit("not shown")
fg = bg = "default"
for match in re.finditer(r"\x1b\[([0-9;:]*)m", text[:at]):
    codes = [int(c) if c.isdigit() else 0 for c in re.split("[;:]", match.group(1))]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg = bg = "default"
        elif 30 <= c <= 37 or 90 <= c <= 97:
            fg = str(c)
        elif c == 39:
            fg = "default"
        elif 40 <= c <= 47 or 100 <= c <= 107:
            bg = str(c)
        elif c == 49:
            bg = "default"
        elif c in (38, 48):
            colour = "rgb" if i + 1 < len(codes) and codes[i + 1] == 2 else "indexed"
            if c == 38:
                fg = colour
            else:
                bg = colour
            i += 4 if colour == "rgb" else 2
        i += 1
print(fg, bg)' "$1"
}

printf 'ALPHA\r\n' > PassMast.arc

# case SIGNAL WHERE: WHERE is "command" (option 2: a command that records its
# process id, trap text first) or "shell" (option 1: an interactive sh, which
# ignores TERM and QUIT itself; with "job" it runs a command in its
# foreground).
case_run() {
    local signal=$1 where=$2 setup=${3:-} second=${4:-} dir=$work/$1-$2${4:+-$4}
    mkdir -p "$dir" && cp PassMast.arc "$dir/"
    cat > "$dir/run.sh" << EOS
cd '$dir' || exit 1
stty -g > before
env -u COMSPEC SHELL=/bin/sh PS1='shell\$ ' ENV=/dev/null sh -c 'echo \$\$ > pid; exec "\$0"' '$CORVAMEL'
echo \$? > rc.tmp
stty -g > after
mv rc.tmp rc
exec env PS1='after\$ ' ENV=/dev/null sh -i
EOS
    tmux_start "$signal-$where${second:+-$second}" "sh '$dir/run.sh'"
    past_picture
    keys 6 Enter
    wait_for 'Dos Shell Menu'
    local pids=()
    if [ "$where" = command ]; then
        keys 2 Enter
        wait_for 'Enter Dos Command >'
        keys -l "${setup}echo \$\$ > '$dir/command.pid'; echo started; exec sleep 60"
        keys Enter
        wait_for 'started'
        pids+=("$(cat "$dir/command.pid")")
    else
        keys 1 Enter
        wait_for 'shell$'
        keys -l "echo \$\$ > '$dir/shell.pid'"
        keys Enter
        wait_file "$dir/shell.pid"
        pids+=("$(cat "$dir/shell.pid")")
        if [ "$setup" = job ]; then
            keys -l "sh -c 'echo \$\$ > \"$dir/job.pid\"; exec sleep 60'"
            keys Enter
            wait_file "$dir/job.pid"
            pids+=("$(cat "$dir/job.pid")")
        fi
    fi

    kill "-$signal" "$(cat "$dir/pid")"
    if [ -n "$second" ]; then
        sleep 0.05
        kill "-$second" "$(cat "$dir/pid")"
    fi
    for _ in $(seq 200); do
        [ -e "$dir/rc" ] && break
        sleep 0.05
    done
    local what="SIG$signal${second:+ and SIG$second} during the $where${setup:+ ($setup)}"
    [ -e "$dir/rc" ] || fail "$what: the program did not end"
    [ "$(cat "$dir/rc")" = $((128 + $(kill -l "$signal"))) ] || fail "$what: exit code $(cat "$dir/rc")"
    local pid
    for pid in "${pids[@]}"; do
        ! running "$pid" || fail "$what: process $pid of the command still runs"
    done
    wait_for 'after$'
    [ "$(show '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "$what: the terminal was not given back"
    [ "$(prompt_colours 'after$')" = "default default" ] ||
        fail "$what: the prompt after the exit shows in $(prompt_colours 'after$')"
    cmp -s "$dir/before" "$dir/after" || fail "$what: the terminal settings were not given back"
    t kill-session -t "$tmux_pane"
}

# A command that ends of the signal, and one that ignores it (killed after the grace).
case_run TERM command
case_run HUP command "trap '' HUP; "
case_run QUIT command
# A second stop signal (a closed window sends two hang-ups) keeps the grace:
# what ignores both is still killed before the program ends.
case_run HUP command "trap '' HUP TERM; " TERM
case_run TERM command "trap '' TERM; " TERM
# The interactive shell ignores TERM and QUIT: killed after the grace. A
# hang-up ends it, and the job in its foreground.
case_run TERM shell
case_run HUP shell job
case_run QUIT shell
echo "ok"
