#!/bin/bash
# The real binary on a terminal (tmux, 80x25). Signals: SIGTERM and SIGQUIT
# at the main menu, while adding passwords and during the rewrite of SORT or
# CLEAN (old or new master file, nothing else) end the run with 128 + the
# signal and give the terminal back (stty settings as before, the alternate
# screen left); a closed terminal (tmux kill-session: SIGHUP and then read
# errors) ends it with 129 without spinning. Hostile keys: 2,000 random
# bytes (leaving out the keys that confirm a write) change no data file and
# leave the program running on its 80x25 screen; a truncated escape
# sequence followed by a pause longer than the Esc timeout does not hold up
# the keys after it; and a long type-ahead of passwords adds exactly those
# records, in order.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "Signals, a closed terminal and hostile keys: terminal given back, exit 128+signal, no file changed unasked, no key lost"
command -v tmux >/dev/null || skip "tmux not installed"

server="corvamel-rel-$$"
rel_cleanup "tmux -L '$server' kill-server"
export CORVAMEL_PRINTER=$REL_WORK/printer.out
tm() { tmux -L "$server" "$@"; }
pane() { tm capture-pane -p -t S 2>/dev/null; }
wait_for() {  # wait_for TEXT [SECONDS]
    local i
    for ((i = 0; i < ${2:-10} * 10; i++)); do
        pane | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    pane; fail "waited in vain for: $1"
}
wait_file() {  # wait_file PATH [SECONDS]
    local i
    for ((i = 0; i < ${2:-10} * 10; i++)); do [ -s "$1" ] && return 0; sleep 0.1; done
    pane; fail "the program did not end ($1)"
}

# start DIR: the program in DIR in a new 80x25 session, the pane's shell
# noting its stty settings before and after, the exit code and whether the
# alternate screen was left; a closed terminal still gets the exit code.
start() {
    local dir=$1
    rm -f "$REL_WORK"/{rc,stty.before,stty.after,pid}
    cat > "$REL_WORK/run.sh" <<SCRIPT
trap 'true' HUP
cd '$dir'
stty -g > '$REL_WORK/stty.before'
# A command line typed by chance at the shell menu runs nothing.
COMSPEC=/bin/true SHELL=/bin/true sh -c 'echo \$\$ > "$REL_WORK/pid"; exec "$CORVAMEL"'
echo \$? > '$REL_WORK/rc.tmp'
stty -g > '$REL_WORK/stty.after' 2>/dev/null
mv '$REL_WORK/rc.tmp' '$REL_WORK/rc'
sleep 60
SCRIPT
    tm -f /dev/null new-session -d -x 80 -y 25 -s S "bash '$REL_WORK/run.sh'"
    wait_file "$REL_WORK/pid"
    REL_RUNS=$((REL_RUNS + 1))
}
stop_session() { tm kill-session -t S 2>/dev/null; sleep 0.2; }

dir=$REL_WORK/data && mkdir -p "$dir"
printf 'ALPHA\r\nBETA\r\n' > "$dir/PassMast.arc"
printf '"ALPHA"\r\n' > "$dir/Selected.dat"
printf '"ALPHA","Mail"\r\n' > "$dir/PerPass.dat"
chmod 0600 "$dir"/*

# ---- SIGTERM and SIGQUIT, idle at the main menu and in the middle of adding
for signal in TERM QUIT; do
    for moment in idle adding; do
        before=$(snapshot "$dir")
        start "$dir"
        wait_for '____'
        tm send-keys -t S ' '
        wait_for 'Option (1-7)'
        if [ "$moment" = adding ]; then
            tm send-keys -t S 4 Enter
            wait_for 'Password:'
            tm send-keys -t S -l 'half-typed'
        fi
        sleep 0.2
        kill -$signal "$(cat "$REL_WORK/pid")"
        REL_FAULTS=$((REL_FAULTS + 1))
        wait_file "$REL_WORK/rc"
        want=$((128 + $(kill -l $signal)))
        [ "$(cat "$REL_WORK/rc")" = "$want" ] || fail "SIG$signal $moment: exit code $(cat "$REL_WORK/rc"), wanted $want"
        cmp -s "$REL_WORK/stty.before" "$REL_WORK/stty.after" || fail "SIG$signal $moment: the terminal settings were not given back"
        [ "$(tm display -p -t S '#{alternate_on}')" = 0 ] || fail "SIG$signal $moment: still on the alternate screen"
        same_files "$dir" "$before" "SIG$signal $moment"
        stop_session
    done
done

# ---- SIGTERM and SIGQUIT during a rewrite of a 30,000-line master file,
# at a different moment each time: the master file is old or new, never
# anything else, and the next sort gives the sorted file whatever was left.
big=$REL_WORK/big && mkdir -p "$big"
python3 -c "
import random, sys
r = random.Random(30)
sys.stdout.buffer.write(b''.join(b' w%06d \r\n' % r.randrange(10**6) for _ in range(30000)))" > "$REL_WORK/big.old"
python3 "$REL_LIB/records.py" sort "$REL_WORK/big.old" "$REL_WORK/big.sorted"
python3 "$REL_LIB/records.py" clean "$REL_WORK/big.old" "$REL_WORK/big.cleaned"
delay=0
for signal in TERM QUIT TERM QUIT; do
    for command in SORT CLEAN; do
        cp "$REL_WORK/big.old" "$big/PassMast.arc"
        start "$big"
        wait_for '____'
        tm send-keys -t S ' '
        wait_for 'Option (1-7)'
        if [ "$command" = SORT ]; then tm send-keys -t S -l $'SORT\r'; else tm send-keys -t S -l $'CLEAN\rY\r'; fi
        sleep "0.0$delay"
        delay=$(((delay + 3) % 10))
        kill -$signal "$(cat "$REL_WORK/pid")"
        REL_FAULTS=$((REL_FAULTS + 1))
        wait_file "$REL_WORK/rc"
        want=$((128 + $(kill -l $signal)))
        [ "$(cat "$REL_WORK/rc")" = "$want" ] || fail "SIG$signal in $command: exit code $(cat "$REL_WORK/rc"), wanted $want"
        cmp -s "$REL_WORK/stty.before" "$REL_WORK/stty.after" || fail "SIG$signal in $command: terminal settings not given back"
        [ "$(tm display -p -t S '#{alternate_on}')" = 0 ] || fail "SIG$signal in $command: still on the alternate screen"
        if [ "$command" = SORT ]; then new=$REL_WORK/big.sorted; else new=$REL_WORK/big.cleaned; fi
        if cmp -s "$big/PassMast.arc" "$REL_WORK/big.old"; then
            kept_old=$((${kept_old:-0} + 1))
        else
            cmp -s "$big/PassMast.arc" "$new" || fail "SIG$signal in $command: the master file is neither old nor new"
        fi
        REL_FILES=$((REL_FILES + 1))
        stop_session
    done
done
echo "signals in a rewrite: ${kept_old:-0} of 8 stopped it before the master file was replaced"
cp "$REL_WORK/big.old" "$big/PassMast.arc"
run_in "$big" ' SORT\r7\ry'
expect_exit 0 "the sort after the signals"
cmp -s "$big/PassMast.arc" "$REL_WORK/big.sorted" || fail "the sort after the signals: not the sorted file"

# ---- the terminal closes (SIGHUP, then the terminal is gone)
before=$(snapshot "$dir")
start "$dir"
wait_for '____'
tm send-keys -t S ' ' 4 Enter
wait_for 'Password:'
pid=$(cat "$REL_WORK/pid")
tm kill-session -t S
REL_FAULTS=$((REL_FAULTS + 1))
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "the program kept running after its terminal closed"; }
wait_file "$REL_WORK/rc"
[ "$(cat "$REL_WORK/rc")" = 129 ] || fail "a closed terminal: exit code $(cat "$REL_WORK/rc"), wanted 129"
same_files "$dir" "$before" "a closed terminal"

# ---- 2,000 random bytes, without the keys that confirm a write (y, Y, s,
# S), Ctrl+C, or an Esc that could start a function key (F2-F5 type the
# maintenance commands)
python3 - > "$REL_WORK/random.hex" <<'PY'
import random
r = random.Random(2000)
out, prev = [], None
while len(out) < 2000:
    b = r.randrange(256)
    if b in b'yYsS\x03' or (prev == 0x1b and b in b'O['):
        continue
    out.append(b)
    prev = b
print(' '.join('%02x' % b for b in out))
PY
before=$(snapshot "$dir" | grep -v '^Selected.dat')
start "$dir"
wait_for '____'
tm send-keys -t S ' '
wait_for 'Option (1-7)'
for chunk in $(xargs -n 50 < "$REL_WORK/random.hex" | tr ' ' ,); do
    tm send-keys -t S -H ${chunk//,/ }
    sleep 0.02
done
REL_FAULTS=$((REL_FAULTS + 2000))
sleep 1
pid=$(cat "$REL_WORK/pid")
kill -0 "$pid" 2>/dev/null || { pane; fail "the program ended under random keys (exit code $(cat "$REL_WORK/rc" 2>/dev/null))"; }
cpu=$(ps -o times= -p "$pid" | tr -d ' ')
[ "${cpu:-0}" -lt 10 ] || fail "the program used ${cpu}s of processor time: it spins"
[ "$(pane | wc -l)" -le 25 ] && [ "$(pane | awk '{ if (length($0) > w) w = length($0) } END { print w + 0 }')" -le 80 ] ||
    fail "the screen is not 80x25"
kill -TERM "$pid"
wait_file "$REL_WORK/rc"
[ "$(cat "$REL_WORK/rc")" = 143 ] || fail "random keys: exit code $(cat "$REL_WORK/rc") after SIGTERM"
cmp -s "$REL_WORK/stty.before" "$REL_WORK/stty.after" || fail "random keys: the terminal settings were not given back"
# A typed answer with Enter at a listing's prompt records a selection; nothing else may change.
now=$(snapshot "$dir" | grep -v '^Selected.dat')
REL_FILES=$((REL_FILES + $(printf '%s\n' "$before" | grep -c .)))
[ "$now" = "$before" ] || { diff <(echo "$before") <(echo "$now"); fail "random keys: files changed"; }
stop_session

# ---- truncated escape sequences, each followed by a pause past the Esc
# timeout: the keys after them are taken (at the add screen: rub out what the
# sequence left and type END, and the main menu is back)
start "$dir"
wait_for '____'
tm send-keys -t S ' '
wait_for 'Option (1-7)'
for seq in 1b '1b 5b' '1b 5b 31' '1b 5b 31 3b 35' '1b 4f' '1b 5b 5b' c3 'e2 94'; do
    tm send-keys -t S 4 Enter
    wait_for 'Password:'
    tm send-keys -t S -H $seq
    sleep 0.3
    tm send-keys -t S BSpace BSpace BSpace BSpace BSpace BSpace
    tm send-keys -t S -l END
    tm send-keys -t S Enter
    REL_FAULTS=$((REL_FAULTS + 1))
    for _ in $(seq 50); do pane | grep -qF 'Option (1-7)' && break; sleep 0.1; done
    pane | grep -qF 'Option (1-7)' || { pane; fail "the keys after the truncated sequence '$seq' were not taken"; }
done
kill -TERM "$(cat "$REL_WORK/pid")"
wait_file "$REL_WORK/rc"
stop_session

# ---- type-ahead: many passwords typed faster than they are added
count=${TYPE_AHEAD_PASSWORDS:-1250}  # 8 keys each: 10,000 keys
printf '' > "$dir/PassMast.arc"
start "$dir"
wait_for '____'
tm send-keys -t S ' '
wait_for 'Option (1-7)'
tm send-keys -t S 4 Enter
wait_for 'Password:'
batch=""
for ((i = 1; i <= count; i++)); do
    batch+=$(printf 'k%05d\ry' "$i")
    if [ $((i % 100)) -eq 0 ] || [ "$i" -eq "$count" ]; then
        tm send-keys -t S -l "$batch"
        batch=""
    fi
done
tm send-keys -t S -l $'END\r'
wait_for 'Option (1-7)' 120
python3 -c "
import sys
want = b''.join(b'K%05d\r\n' % i for i in range(1, $count + 1))
have = open('$dir/PassMast.arc', 'rb').read()
if have != want:
    lines = have.split(b'\r\n')
    sys.exit('%d records instead of $count; first wrong: %r' % (len(lines) - 1,
             next((l for i, l in enumerate(lines) if l != b'K%05d' % (i + 1)), None)))
" || fail "type-ahead"
REL_FILES=$((REL_FILES + 1))
kill -TERM "$(cat "$REL_WORK/pid")"
wait_file "$REL_WORK/rc"
rel_pass
