#!/bin/bash
# The real binary on a terminal: tmux panes of 80x25 (and other sizes) on a
# private server. Start-up picture, menu with the key line in its colours,
# the answer cursor, Esc told from a sequence by its timeout, Ctrl+C giving
# "*Break*", a window too small and then enlarged, and the terminal given
# back exactly as it was (termios, normal screen, cursor) after the exit,
# the break, SIGTERM and SIGHUP, and Ctrl+C at the small-window notice.
set -u
source "$(dirname "$0")/../support/tmux.sh"

# start NAME ROWS: a pane of 80 x ROWS whose shell notes the terminal
# settings, runs the program and notes its exit code and the settings again.
start() {
    mkdir -p "$work/$1"
    cat > "$work/$1/run.sh" << EOS
cd "$work/$1" || exit 1
stty -g > before
ulimit -c 0
sh -c 'echo \$\$ > pid; exec "\$0"' "$CORVAMEL" 2> errors.txt
echo \$? > rc.tmp
stty -g > after
mv rc.tmp rc
exec sleep 600
EOS
    tmux_start "$1" "sh $work/$1/run.sh" "$2" || fail "tmux would not start"
}

show() { t display -p -t "$tmux_pane" "$1"; }

# wait_exit CODE: the program ended with CODE and gave the terminal back.
wait_exit() {
    for _ in $(seq 200); do
        [ -e "$work/$tmux_pane/rc" ] && break
        sleep 0.05
    done
    [ -e "$work/$tmux_pane/rc" ] || fail "the program did not end"
    local rc
    rc=$(cat "$work/$tmux_pane/rc")
    [ "$rc" = "$1" ] || fail "exit code $rc, want $1 ($(cat "$work/$tmux_pane/errors.txt"))"
    cmp -s "$work/$tmux_pane/before" "$work/$tmux_pane/after" ||
        fail "terminal settings not restored: $(cat "$work/$tmux_pane/before") / $(cat "$work/$tmux_pane/after")"
    [ "$(show '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
    [ "$(show '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
}
program_pid() { cat "$work/$tmux_pane/pid"; }
# start_at_menu NAME [ROWS]: start, then past the picture to the main menu.
start_at_menu() {
    start "$1" "${2:-25}"
    t send-keys -t "$1" q
    wait_for -E "$menu_prompt"
}

key_line='1       2Backup 3Restor 4Sort←  5Clean← 6       7       8       9       10'
menu_prompt='^                      Option \(1-7\) :\?'

# ---- start-up, menu, Esc, exit ------------------------------------------------
start main 25
wait_for -E '^                                                         \* \*$'
[ "$(show '#{alternate_on} #{cursor_flag}')" = "1 0" ] || fail "picture: want the alternate screen, cursor hidden"
[ "$(row 19)" = "         _____________________________/_________________________\\_" ] || fail "picture row 19"
t send-keys -t main q  # ends the picture; the key is not an answer
wait_for -E "$menu_prompt"
[ "$(row 1)" = '                            ** Corvamel 1.0 **' ] || fail "menu title"
[ "$(row 25)" = "$key_line" ] || fail "key line: '$(row 25)'"
[ "$(show '#{cursor_flag} #{cursor_x} #{cursor_y}')" = "1 38 15" ] || fail "answer cursor: $(show '#{cursor_flag} #{cursor_x} #{cursor_y}')"
# light grey on blue, the labels black on light grey (as tmux re-encodes them)
t capture-pane -p -e -t main | sed -n 1p | grep -q '44m' || fail "menu is not on blue"
t capture-pane -p -e -t main | sed -n 25p | grep -q '30m.*47mBackup' || fail "labels are not black on light grey"

t send-keys -t main abc
wait_for -E "$menu_prompt abc\$"
t send-keys -t main Escape  # alone: the decoder must settle it by its timeout
wait_gone -E "$menu_prompt abc\$"
t send-keys -t main 7 Enter
wait_for -E '^                           Are You Sure \(Y/N\) :$'
[ "$(show '#{cursor_flag}')" = 0 ] || fail "cursor shown at a single-key question"
t send-keys -t main y
wait_exit 0
[ ! -s "$work/main/errors.txt" ] || fail "standard error: $(cat "$work/main/errors.txt")"

# ---- Ctrl+C at an answer ----------------------------------------------------
start_at_menu break
t send-keys -t break ab C-c
wait_for -E "$menu_prompt ab\\*Break\\*\$"
wait_for -E '^Press any key to return to system$'
sleep 0.5  # keys within the report's short delay are flushed, as they should be
t send-keys -t break z
wait_exit 0

# A stop signal during the report's key wait still ends the run as the break
# it was, through the same way out.
start_at_menu break-signal
t send-keys -t break-signal ab C-c
wait_for -E '^Press any key to return to system$'
kill -TERM "$(program_pid)"
wait_exit 0

# ---- signals: the stop signals end the program through its normal way out;
# SIGINT from kill and a crash give the terminal back from the handler ----------
for signal in TERM HUP QUIT INT SEGV; do
    start_at_menu "signal-$signal"
    kill "-$signal" "$(program_pid)"
    wait_exit $((128 + $(kill -l "$signal")))
done

# ---- the terminal goes away: the program ends at once, it does not spin ------
start_at_menu hangup
pid=$(program_pid)
t kill-session -t hangup
for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
! kill -0 "$pid" 2> /dev/null || fail "the program outlived its terminal"
tmux_pane=

# ---- stopped and continued: the terminal is given back meanwhile ---------------
start_at_menu suspend
pid=$(program_pid)
kill -TSTP "$pid"
for _ in $(seq 100); do [ "$(show '#{alternate_on}')" = 0 ] && break; sleep 0.05; done
[ "$(show '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "a stopped program keeps the terminal"
kill -CONT "$pid"
wait_for -E "$menu_prompt"
[ "$(show '#{alternate_on}')" = 1 ] || fail "not back on the alternate screen after SIGCONT"
[ "$(row 25)" = "$key_line" ] || fail "not repainted after SIGCONT"
t send-keys -t suspend 7 Enter
wait_for -E 'Are You Sure'
t send-keys -t suspend y
wait_exit 0

# ---- a window too small, then enlarged: keys typed meanwhile stay queued --------
start_at_menu small
t resize-window -t small -x 60 -y 20
wait_for -E 'Please make the window at least 80 x 24'
[ "$(show '#{cursor_flag}')" = 0 ] || fail "cursor shown on the notice (no answer is being typed there)"
# stopped and continued while it waits for room: raw mode and the notice again
kill -TSTP "$(program_pid)"
for _ in $(seq 100); do [ "$(show '#{alternate_on}')" = 0 ] && break; sleep 0.05; done
kill -CONT "$(program_pid)"
for _ in $(seq 100); do [ "$(show '#{alternate_on}')" = 1 ] && break; sleep 0.05; done
[ "$(show '#{alternate_on} #{cursor_flag}')" = "1 0" ] || fail "not taken again after SIGCONT in a small window"
wait_for -E 'Please make the window at least 80 x 24'
t send-keys -t small 7 Enter
sleep 0.2
pane | grep -q 'Are You Sure' && fail "drew the program in a small window"
t resize-window -t small -x 80 -y 25
wait_for -E 'Are You Sure \(Y/N\) :'
t send-keys -t small y
wait_exit 0

# ---- Ctrl+C at the notice ends the program at once: no room for "Press any key"
start_at_menu small-break
t resize-window -t small-break -x 80 -y 23
wait_for -E 'Please make the window at least 80 x 24 \(now 80 x 23\)'
t send-keys -t small-break C-c
wait_exit 0
pane | grep -q 'Press any key' && fail "the notice's Ctrl+C asked for a key"

# ---- a 1 MB paste at an answer: taken in a moment, drawn once, and the keys
# an answer of 255 characters refuses ring the bell once
start_at_menu paste
t pipe-pane -t paste -o "cat > '$work/paste/out'"
head -c 1000000 /dev/zero | tr '\0' x > "$work/paste/keys"
t load-buffer "$work/paste/keys"
started=$(date +%s%N)
t paste-buffer -t paste
wait_for -E "$menu_prompt x{40}"
# Esc erases the answer once every key before it is taken.
t send-keys -t paste Escape
wait_gone -E "$menu_prompt x"
took_ms=$((($(date +%s%N) - started) / 1000000))
[ "$took_ms" -lt 2000 ] || fail "the paste kept the program busy ${took_ms} ms"
sleep 0.2
t pipe-pane -t paste
written=$(stat -c %s "$work/paste/out")
bells=$(tr -cd '\a' < "$work/paste/out" | wc -c)
[ "$written" -lt 20000 ] || fail "the paste wrote $written bytes to the terminal"
[ "$bells" = 1 ] || fail "the paste rang the bell $bells times"
t send-keys -t paste 7 Enter
wait_for -E 'Are You Sure'
t send-keys -t paste y
wait_exit 0

# ---- exactly 24 rows: the program runs without the key line row ---------------
start_at_menu rows24 24
[ "$(row 1)" = '                            ** Corvamel 1.0 **' ] || fail "24 rows: menu title"
[ -z "$(row 24)" ] || fail "24 rows: last row should be the menu's blank row 24"
t send-keys -t rows24 7 Enter
wait_for -E 'Are You Sure'
t send-keys -t rows24 y
wait_exit 0

echo "terminal: ok"
