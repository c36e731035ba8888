#!/bin/bash
# The real binary in stream mode: keys from standard input, a transcript of
# screens on standard output (25 lines each, then a line holding a form
# feed), exit codes, and the decoding of what a script may send.
set -u
source "$(dirname "$0")/../support/stream.sh"

# Every screen is 25 lines and every form feed stands on a line of its own.
check_shape() {
    local lines screens
    lines=$(wc -l < screens.txt)
    screens=$(screen_count)
    [ "$screens" -gt 0 ] || fail "$1: no screen written"
    [ "$lines" -eq $((screens * 26)) ] || fail "$1: $lines lines for $screens screens"
    ! grep -q ' $' screens.txt || fail "$1: trailing blanks kept"
}

# ---- start-up to exit: the picture, the menu with its key line, the question
start=$(date +%s%N)
run_keys ' 7\ry'
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
expect_rc 0 "7 and y"
[ ! -s errors.txt ] || fail "wrote to standard error: $(cat errors.txt)"
check_shape "start-up to exit"
[ "$(screen_count)" -eq 4 ] || fail "want 4 screens (picture, menu, question, last), got $(screen_count)"
# type-ahead ends the four-second picture at once
[ "$elapsed_ms" -lt 3000 ] || fail "took ${elapsed_ms} ms: the picture's pause did not end for waiting input"

screen 1 | sed -n 12p | grep -qx '                                                         \* \*' || fail "picture row 12"
screen 1 | sed -n 19p | grep -qx '         _\{29\}/_\{25\}\\_' || fail "picture row 19"
screen 2 | sed -n 1p | grep -qx '                            \*\* Corvamel 1.0 \*\*' || fail "menu title"
screen 2 | sed -n 16p | grep -qx '                      Option (1-7) :?' || fail "menu prompt"
[ "$(screen 2 | sed -n 25p)" = '1       2Backup 3Restor 4Sort←  5Clean← 6       7       8       9       10' ] ||
    fail "key line: $(screen 2 | sed -n 25p)"
screen 3 | sed -n 12p | grep -qx '                           Are You Sure (Y/N) :' || fail "exit question"
[ -z "$(screen 4 | tr -d '\n')" ] || fail "the last screen should be blank"

# ---- the end of the input at an answer stops the program
run_keys ' '
expect_rc 255 "end of input"
grep -q '^Input past end of file in module CORVAMEL at address [0-9A-F]\{4\}:[0-9A-F]\{4\}$' screens.txt ||
    fail "end of input: no report on the last screen"
grep -q 'Input past end of file in module CORVAMEL at address' errors.txt || fail "end of input: no report on standard error"
! grep -q 'Press any key' screens.txt || fail "the report waits for a key only on a screen"
check_shape "end of input"

# ---- decoding: Esc erases the answer (ESC followed by a plain byte), F1
# without a text is ignored, CR LF is one Enter, UTF-8 is decoded
run_keys ' abc\0337\033OP\r\ny'
expect_rc 0 "Esc then 7"
grep -q 'Are You Sure' screens.txt || fail "Esc did not erase the answer"

run_keys ' x\r\n\r\n7\r\ny'
expect_rc 0 "CR LF"
[ "$(grep -c 'Option Not Available' screens.txt)" -eq 2 ] || fail "CR LF should be one Enter: $(grep -c 'Option Not Available' screens.txt) messages for two empty answers"

# an answer typed in UTF-8 shows its code page 437 glyphs
run_keys ' é½█\r7\ry'
expect_rc 0 "UTF-8 answer"
grep -q 'Option (1-7) :? é½█$' screens.txt || fail "UTF-8 answer not echoed as typed"

# an Esc at the very end of the input is Esc, then the end of the input
run_keys ' 7\r\033'
expect_rc 255 "Esc at the end"
[ "$(grep -c 'Are You Sure' screens.txt)" -ge 1 ] || fail "Esc at the end: no question"

# any bytes at all: the program ends, with a report, never hangs or crashes
# (without 5 and 6, which would lead to the printer and the command line)
head -c 4000 /dev/urandom | tr -d '56' > keys
run_keys_file COMSPEC=/bin/false CORVAMEL_PRINTER="$work/printer.out"
[ "$rc" -eq 0 ] || [ "$rc" -eq 255 ] || fail "random input: exit code $rc"

echo "stream mode: ok"
