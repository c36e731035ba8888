#!/bin/bash
# Names left or planted in the program's folder under every work file's and
# data file's name: a hard link to the master file, a symbolic link to the
# master file, one to a file outside the folder, a dangling link, one to
# /dev/zero, a named pipe and a folder. Each function that writes (or copies
# from) such a name, run by the real binary in stream mode, ends within
# seconds and either completes in full, as if the name were a plain file
# holding what it names (a link in a name's place replaced, never written
# through), or refuses and changes nothing; the master file is never written
# through another name, no file outside the folder changes, and no
# temporary copy is left. Then the master file itself as a named pipe, a
# socket and a link to /dev/zero: every function refuses at once. Then what
# other tools leave beside the data files (rsync's, editors' and sync tools'
# hidden files, in the shape the program's own temporary files once had; a
# temporary of the program's own shape whose maker still holds its lock, or
# another user's): no change removes them, and an rsync into the folder
# while changes are made ends as it should. Then, run as a user of its own
# (setpriv), hard links and another user's files under every data file's
# name, and the master file as a link of the user's to another user's file:
# no password goes into any of them; an append is refused, a whole-file
# write replaces the name.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "Links, pipes, folders, hard links and other users' files under every data and work file name: done in full or refused, never written through, no hang; other tools' files never removed"
export CORVAMEL_PRINTER=/dev/null
outside=$REL_WORK/outside

# The files every case starts from: a master file that SORT and CLEAN change.
setup() {  # setup DIR
    rm -rf "$1" && mkdir -p "$1"
    printf 'delta\r\n\r\nalpha\r\n 0 \r\ncharlie\r\n' > "$1/PassMast.arc"
    printf '"OLDPICK"\r\n' > "$1/Selected.dat"
    printf '"one","First"\r\n' > "$1/PerPass.dat"
    printf 'BAK1\r\n' > "$1/Passmast.bak"
    printf 'OLD1\r\n' > "$1/Passmast.Old"
    printf '"zero","Backup"\r\n' > "$1/perpass.bak"
    chmod 0600 "$1"/*
    rm -rf "$outside" && mkdir -p "$outside"
    printf 'VICTIM\r\n' > "$outside/victim" && chmod 0600 "$outside/victim"
}

# plant DIR NAME KIND: NAME in DIR becomes KIND.
plant() {
    rm -rf "${1:?}/$2"
    case $3 in
        hard) ln "$1/PassMast.arc" "$1/$2" ;;
        to_master) ln -s PassMast.arc "$1/$2" ;;
        outside) ln -s "$outside/victim" "$1/$2" ;;
        dangling) ln -s "$outside/nothing" "$1/$2" ;;
        zero) ln -s /dev/zero "$1/$2" ;;
        fifo) mkfifo "$1/$2" ;;
        folder) mkdir "$1/$2" && printf 'INSIDE\r\n' > "$1/$2/kept" ;;
    esac
}

# as_plain DIR NAME KIND: the reference folder: NAME a plain file holding
# what the link names, or no NAME where it names nothing.
as_plain() {
    rm -rf "${1:?}/$2"
    case $3 in
        hard | to_master) cp "$1/PassMast.arc" "$1/$2" ;;
        outside) cp "$outside/victim" "$1/$2" ;;
    esac
    [ -e "$1/$2" ] && chmod 0600 "$1/$2"
    return 0
}

declare -A keys_of=(
    [sort]=' SORT\r7\ry'
    [clean]=' CLEAN\rY\r7\ry'
    [select]=' 3\rapick\r7\ry'
    [pair]=' 5\rc2yyBank\rye47\ry'
    [delete]=' 5\rc3y47\ry'
    [backup]=' BACKUP\r7\ry'
    [restore]=' RESTORE\r7\ry'
)
kinds=(hard to_master outside dangling zero fifo folder)
# name op: what each kind gives, in the order of the kinds above (done: as
# in the reference folder; refused: nothing changed; either: each file one
# or the other, where a copy of two steps stops after the first).
cases=(
    "Sorted.Tmp sort      done    done    done    done    done    done    refused"
    "Passmast.tmp clean   done    done    done    done    done    done    refused"
    "Selected.dat select  done    done    done    done    done    refused refused"
    "PerPass.dat pair     refused refused refused refused refused refused refused"
    "PerPass.dat delete   done    done    done    refused refused refused refused"
    "perpass.bak delete   done    done    done    done    done    refused refused"
    "Passmast.bak backup  either  done    done    refused refused refused refused"
    "Passmast.bak restore refused refused done    refused refused refused refused"
    "Passmast.Old backup  done    done    done    done    done    refused refused"
    "Passmast.Old restore done    either  done    either  either  either  either"
)

for line in "${cases[@]}"; do
    read -r name op expectations <<< "$line"
    read -r -a expected <<< "$expectations"
    for i in "${!kinds[@]}"; do
        kind=${kinds[$i]} want=${expected[$i]} what="$name as $kind, $op"
        # The reference: the same run with a plain file in the name's place.
        ref=$REL_WORK/ref && setup "$ref" && plant "$ref" "$name" "$kind" && as_plain "$ref" "$name" "$kind"
        plain=$(snapshot "$ref")
        run_in "$ref" "${keys_of[$op]}" 10
        reference=$(snapshot "$ref")
        dir=$REL_WORK/case && setup "$dir" && plant "$dir" "$name" "$kind"
        before=$(snapshot "$dir") outside_before=$(snapshot "$outside")
        run_in "$dir" "${keys_of[$op]}" 10
        now=$(snapshot "$dir")
        case $RC in
            0) ;;
            255) case "$(fatal_message)" in
                     "Path/File access error" | "File not found") ;;
                     *) fail "$what: stopped with '$(fatal_message)'" ;;
                 esac ;;
            *) fail "$what: exit code $RC" ;;
        esac
        same_files "$outside" "$outside_before" "$what: outside the folder"
        [ "$kind" != folder ] || [ "$(cat "$dir/$name/kept" 2>/dev/null)" = $'INSIDE\r' ] ||
            fail "$what: the folder's file changed"
        # Every entry as it was or as in the reference folder; none of its own.
        while IFS= read -r entry; do
            entry_name=${entry%%$'\t'*}
            printf '%s\n' "$before" | grep -qxF "$entry" && continue
            printf '%s\n' "$reference" | grep -qxF "$entry" && continue
            fail "$what: $entry_name is neither as it was nor as a plain file would leave it ($entry)"
        done <<< "$now"
        REL_FILES=$((REL_FILES + $(printf '%s\n' "$now" | grep -c .) + 1))
        case $want in
            done) # What the reference run changed is changed so; the rest is as it was.
                # (The planted name itself, where the reference run left it
                # alone, may stay or go as in the reference.)
                expected_now=$(python3 - "$before" "$plain" "$reference" "$now" "$name" <<'PY'
import sys
def entries(text):
    return {line.split('\t')[0]: line for line in text.splitlines() if line}
before, plain, reference, now = (entries(t) for t in sys.argv[1:5])
planted = sys.argv[5]
out = []
for n in sorted(set(before) | set(reference)):
    e = reference.get(n) if plain.get(n) != reference.get(n) else before.get(n)
    if n == planted and plain.get(n) == reference.get(n) and now.get(n) == reference.get(n):
        e = now.get(n)
    if e is not None:
        out.append(e)
print('\n'.join(out))
PY
                )
                [ "$(sort <<< "$now")" = "$(sort <<< "$expected_now")" ] ||
                    { diff <(sort <<< "$expected_now") <(sort <<< "$now"); fail "$what: not done in full"; } ;;
            refused) [ "$now" = "$before" ] || { diff <(echo "$before") <(echo "$now"); fail "$what: not refused"; } ;;
        esac
    done
done

# The master file itself not a regular file: every function refuses at once.
# (BACKUP saves the older generation first, as always, then fails.)
master_keys=(' 4\rnew\ryEND\r7\ry' ' 3\ra' ' SORT\r7\ry' ' CLEAN\rY\r7\ry' ' BACKUP\r7\ry' ' RESTORE\r7\ry')
for kind in fifo socket zero; do
    dir=$REL_WORK/master && setup "$dir" && rm "$dir/PassMast.arc"
    case $kind in
        fifo) mkfifo "$dir/PassMast.arc" ;;
        socket) python3 -c "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" "$dir/PassMast.arc" ;;
        zero) ln -s /dev/zero "$dir/PassMast.arc" ;;
    esac
    before=$(snapshot "$dir")
    for keys in "${master_keys[@]}"; do
        run_in "$dir" "$keys" 10
        case "$keys" in
            *BACKUP* | *RESTORE*)
                expect_exit 0 "the master file as $kind, keys $keys"
                grep -q 'Access denied - Passmast.arc' "$REL_WORK/screens.txt" &&
                    grep -q '\(Backup\|Restore\) Failed' "$REL_WORK/screens.txt" ||
                    fail "the master file as $kind, keys $keys: the copy was not refused" ;;
            *) expect_fatal "Path/File access error" "the master file as $kind, keys $keys" ;;
        esac
        if [[ "$keys" == *BACKUP* ]]; then
            cmp -s "$dir/Passmast.bak" "$dir/Passmast.Old" || fail "the master file as $kind: the older generation was not saved"
            printf 'OLD1\r\n' > "$dir/Passmast.Old"
        fi
        same_files "$dir" "$before" "the master file as $kind, keys $keys"
    done
done

# ---- Other tools' files beside the data files. A temporary file of the
# program's own shape that no one holds a lock on is stale, and goes.
keys_of[add]=' 4\rnewpw\ryEND\r7\ry'
foreign=(.PassMast.arc.backup .perpass.bak.before .Selected.dat.2024v1 .PassMast.arc.lb3pRN .PerPass.dat.Ab12Cd
         .Passmast.Old.x1Y2z3 .passmast.BAK.q9w8e7 .PASSMAST.ARC.ZZZZZZ .Sorted.Tmp.corvamel-1 .Selected.dat.corvamel.abcdef)
live=.Selected.dat.corvamel-4242.LiVe01 theirs=.Passmast.bak.corvamel-4242.ThEiR1 stale=.PerPass.dat.corvamel-4242.StAlE1
for op in add select pair delete sort clean backup restore; do
    dir=$REL_WORK/beside && setup "$dir"
    for name in "${foreign[@]}" "$live" "$stale"; do printf 'NOT MINE\r\n' > "$dir/$name"; done
    kept=("${foreign[@]}" "$live")
    if [ "$(id -u)" = 0 ]; then
        printf 'THEIRS\r\n' > "$dir/$theirs" && chown 65534:65534 "$dir/$theirs" && kept+=("$theirs")
    fi
    # The maker of $live, alive: it holds its lock.
    rm -f "$REL_WORK/locked"
    python3 -c 'import fcntl, sys, time
f = open(sys.argv[1]); fcntl.flock(f, fcntl.LOCK_EX); open(sys.argv[2], "w").close(); time.sleep(60)' \
        "$dir/$live" "$REL_WORK/locked" &
    maker=$!
    until [ -e "$REL_WORK/locked" ]; do sleep 0.01; done
    before=$(snapshot "$dir")
    run_in "$dir" "${keys_of[$op]}" 10
    kill "$maker" && wait "$maker" 2>/dev/null
    expect_exit 0 "$op beside other tools' files"
    now=$(snapshot "$dir")
    for name in "${kept[@]}"; do
        [ "$(grep "^$name	" <<< "$now")" = "$(grep "^$name	" <<< "$before")" ] ||
            fail "$op beside other tools' files: $name was removed or changed"
    done
    [ ! -e "$dir/$stale" ] || fail "$op: the stale temporary file $stale was left"
    REL_FILES=$((REL_FILES + ${#kept[@]} + 1))
done

# ---- Run as a user of its own: hard links and another user's files under
# every data file's name. A hard link names a file of the user's outside the
# folder; another user's file is root's, mode 0666, so that the user could
# write it. The reference: the same run with a plain file of the user's in
# the name's place.
need_other_user
u=$OTHER_UID
setup_as_user() {  # setup_as_user DIR: setup's files, the user's; NAME is there, or a left-over work file
    setup "$1"
    [ -e "$1/$name" ] || printf 'LEFTOVER\r\n' > "$1/$name"
    chmod 0600 "$1/$name"
    chown -R $u:$u "$1" "$outside"
}
contents() { snapshot "$1" | cut -f1,2,4,5,6; }  # the entries without their modes
owner_cases=(
    "PassMast.arc add refused"
    "PassMast.arc sort replaced"
    "PassMast.arc clean replaced"
    "PassMast.arc restore replaced"
    "Selected.dat select replaced"
    "PerPass.dat pair refused"
    "perpass.bak delete replaced"
    "Passmast.bak backup replaced"
    "Passmast.Old backup replaced"
    "Sorted.Tmp sort replaced"
    "Passmast.tmp clean replaced"
)
RUN_PREFIX=("${AS_OTHER[@]}")
for line in "${owner_cases[@]}"; do
    read -r name op want <<< "$line"
    for kind in hard theirs; do
        what="$name as $kind, $op, run as another user"
        ref=$REL_WORK/ref && setup_as_user "$ref"
        run_in "$ref" "${keys_of[$op]}" 10
        expect_exit 0 "$what: the reference run"
        reference=$(contents "$ref")
        dir=$REL_WORK/case && setup_as_user "$dir"
        case $kind in
            hard) mv "$dir/$name" "$outside/grab" && chmod 0644 "$outside/grab" && ln "$outside/grab" "$dir/$name" ;;
            theirs) chown 0:0 "$dir/$name" && chmod 0666 "$dir/$name" ;;
        esac
        before=$(snapshot "$dir") outside_before=$(snapshot "$outside")
        run_in "$dir" "${keys_of[$op]}" 10
        same_files "$outside" "$outside_before" "$what: outside the folder"
        case $want in
            refused)
                expect_fatal "Path/File access error" "$what"
                same_files "$dir" "$before" "$what" ;;
            replaced)
                expect_exit 0 "$what"
                now=$(contents "$dir")
                [ "$now" = "$reference" ] ||
                    { diff <(echo "$reference") <(echo "$now"); fail "$what: not done as with a plain file of the user's"; }
                if [ -e "$dir/$name" ]; then
                    mode=644 && [ $kind = theirs ] && mode=600
                    [ "$(stat -c '%u %h %a' "$dir/$name")" = "$u 1 $mode" ] ||
                        fail "$what: $name is $(stat -c 'owned by %u, %h links, mode %a' "$dir/$name"), wanted the user's, 1 link, mode $mode"
                fi
                REL_FILES=$((REL_FILES + $(grep -c . <<< "$now"))) ;;
        esac
    done
done
# The master file as a link: written through only where the owner of the
# file it names made the link; a link of the user's to root's file is
# refused for an add and replaced by a SORT.
elsewhere=$REL_WORK/elsewhere
for case in "user add" "user sort" "owner add"; do
    read -r made op <<< "$case"
    what="the master file as a link made by the $made of root's file, $op"
    rm -rf "$elsewhere" && mkdir -p "$elsewhere"
    printf 'delta\r\nalpha\r\n' > "$elsewhere/master" && chmod 0666 "$elsewhere/master"
    name=PassMast.arc && dir=$REL_WORK/case && setup_as_user "$dir"
    rm "$dir/PassMast.arc" && ln -s "$elsewhere/master" "$dir/PassMast.arc"
    [ $made = user ] && chown -h $u:$u "$dir/PassMast.arc"
    elsewhere_before=$(snapshot "$elsewhere")
    run_in "$dir" "${keys_of[$op]}" 10
    case $made/$op in
        user/add)
            expect_fatal "Path/File access error" "$what"
            same_files "$elsewhere" "$elsewhere_before" "$what" ;;
        user/sort)
            expect_exit 0 "$what"
            same_files "$elsewhere" "$elsewhere_before" "$what"
            [ ! -L "$dir/PassMast.arc" ] && [ "$(stat -c '%u %a' "$dir/PassMast.arc")" = "$u 600" ] &&
                printf 'ALPHA\r\nDELTA\r\n' | cmp -s - "$dir/PassMast.arc" ||
                fail "$what: the link was not replaced by a sorted file of the user's" ;;
        owner/add)
            expect_exit 0 "$what"
            [ -L "$dir/PassMast.arc" ] && printf 'delta\r\nalpha\r\nNEWPW\r\n' | cmp -s - "$elsewhere/master" ||
                fail "$what: not added through the link" ;;
    esac
    REL_FILES=$((REL_FILES + 1))
done
RUN_PREFIX=()

# ---- An rsync into the folder while changes are made there: its hidden
# file (.PassMast.arc.XXXXXX) stays, and the new master file arrives.
command -v rsync >/dev/null || skip "no rsync"
src=$REL_WORK/rsync-src dst=$REL_WORK/rsync-dst
rm -rf "$src" && mkdir -p "$src" && setup "$dst"
python3 -c "
import sys
sys.stdout.buffer.write(b''.join(b'R%07d\r\n' % i for i in range(220000)))" > "$src/PassMast.arc"
rsync --bwlimit=1000 "$src/PassMast.arc" "$dst/" &
sync=$!
for i in $(seq 1 500); do
    ls -A "$dst" | grep -q '^\.PassMast\.arc\.' && break
    sleep 0.01
done
ls -A "$dst" | grep -q '^\.PassMast\.arc\.' || fail "rsync made no hidden file"
for op in add pair select backup; do
    run_in "$dst" "${keys_of[$op]}" 10
    expect_exit 0 "$op while rsync writes into the folder"
done
kill -0 "$sync" 2>/dev/null || fail "rsync ended before the changes were made: a longer file is needed"
wait "$sync" || fail "rsync, run while the program changed files in its folder, ended with $?"
cmp -s "$src/PassMast.arc" "$dst/PassMast.arc" || fail "rsync's master file did not arrive"
REL_RUNS=$((REL_RUNS + 1)) REL_FILES=$((REL_FILES + 1))
rel_pass
