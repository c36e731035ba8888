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
# socket and a link to /dev/zero: every function refuses at once.
source "$SOURCE_DIR/tests/reliability/lib.sh"
rel_begin "Links, pipes and folders under every data and work file name: done in full or refused, never written through, no hang"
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
rel_pass
