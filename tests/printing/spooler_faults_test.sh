#!/bin/bash
# The system spooler refusing a sheet, as the program reports it: with no
# default destination or a printer that does not accept jobs, lp fails and
# the program stops with "Device fault"; with no lp on the PATH the spooler
# cannot be started: "Device timeout". Exit code 255 in each case, after
# the pair was added to the personal file; the record is kept, and at the stop
# no file or pipe is open and no spooler process is left. A printer that is
# only stopped (cupsdisable) is no fault: CUPS holds the job, and the sheet
# comes out once the printer is started again.
set -u
source "$(dirname "$0")/../support/stream.sh"
source "$(dirname "$0")/cups_spooler.sh"
cups_for_test
mkdir empty-bin

expected_pairs=$(printf '"old","Kept"\r\n"Tiger7","Bank"\r\n')
# A new folder with a selected password and one pair.
new_folder() {
    rm -rf run && mkdir run
    printf '"Tiger7"\r\n' > run/Selected.dat
    printf '"old","Kept"\r\n' > run/PerPass.dat
}
# The keys: main menu 5, continue, option 2: correct, add the pair "Bank",
# all correct, print.
sheet_keys=(5 Enter c 2 y y Bank Enter y p)

# ---- faults, on a terminal: the fatal stop waits for a key, so what the
# program holds open at that moment can be looked at.
source "$(dirname "$0")/../support/tmux.sh"
cases=0
# The program's open descriptors ("number -> what") and child processes.
open_files() {
    local fd
    for fd in /proc/"$program"/fd/*; do echo "${fd##*/} -> $(readlink "$fd")"; done | sort -n
}
children() { cat /proc/"$program"/task/*/children 2> /dev/null | tr -s ' \n' ' ' | sed 's/ $//'; }

# fault_case NAME LP-PATH SETUP UNDO FAULT REASON: with the spooler set up
# by SETUP and lp looked up on LP-PATH, printing the sheet stops the
# program with FAULT. Standard error, not being the terminal, also gets the
# spooler's REASON.
fault_case() {
    case_name=$1
    eval "$3"
    new_folder
    # A server of its own for each case: one just killed may still be going.
    cases=$((cases + 1))
    tmux_socket="$work/tmux-$cases.sock"
    cd run || exit 1
    tmux_start corvamel "sh -c 'echo \$\$ > pid; PATH=\"\$0\" exec \"\$1\"' '$2' '$CORVAMEL' 2> errors.txt; echo \$? > rc; sleep 30" ||
        fail "tmux did not start"
    cd "$work" || exit 1
    keys Space  # ends the start-up picture; the menu's answer drops the blank
    wait_for "Option (1-7)"
    program=$(cat run/pid)
    local menu_files stop_files left
    menu_files=$(open_files)
    keys "${sheet_keys[@]}"
    wait_for "Press any key to return to system"
    stop_files=$(open_files)
    left=$(children)
    pane > run/pane.txt
    # A key pressed within a quarter of a second of the report is dropped.
    local tries
    for tries in $(seq 20); do
        sleep 0.3
        [ -s run/rc ] && break
        keys Space
    done
    t kill-server 2> /dev/null
    eval "$4"

    [ "$(cat run/rc 2> /dev/null)" = 255 ] || fail "$case_name: exit code $(cat run/rc 2> /dev/null), want 255"
    grep -qx "$5 in module CORVAMEL at address [0-9A-F]\{4\}:[0-9A-F]\{4\} *" run/pane.txt ||
        { cat run/pane.txt; fail "$case_name: no \"$5\" report on the screen"; }
    grep -q "^corvamel: $5 in module CORVAMEL" run/errors.txt ||
        fail "$case_name: no report on standard error: $(cat run/errors.txt)"
    grep -qF -- "$6" run/errors.txt || fail "$case_name: the spooler's reason is not on standard error"
    [ "$stop_files" = "$menu_files" ] ||
        fail "$case_name: open at the stop:"$'\n'"$stop_files"$'\n'"at the menu:"$'\n'"$menu_files"
    [ -z "$left" ] || fail "$case_name: processes left behind: $left"
    [ "$(cat run/PerPass.dat)" = "$expected_pairs" ] || fail "$case_name: personal file: $(cat -A run/PerPass.dat)"
    cmp -s run/Selected.dat <(printf '"Tiger7"\r\n') || fail "$case_name: the selection changed"
}

fault_case "printer not accepting jobs" "$PATH" 'cupsreject PDF' 'cupsaccept PDF' \
    "Device fault" 'not accepting jobs'
fault_case "lp not on the PATH" "$work/empty-bin" '' '' "Device timeout" 'lp: not found'
# Removing the only printer leaves no default destination.
fault_case "no default destination" "$PATH" 'lpadmin -x PDF' 'cups_add_pdf_printer PDF && lpadmin -d PDF' \
    "Device fault" 'No default destination'
[ -z "$(cups_jobs all)" ] || fail "a refused sheet left a job: $(cups_jobs all)"

# ---- a stopped printer, in stream mode: the job waits in the queue and
# the program goes on.
case_name="stopped printer"
cupsdisable PDF
new_folder
cd run || exit 1
run_keys ' 5\rc2yyBank\ryp47\ry'
expect_rc 0 "$case_name"
cd "$work" || exit 1
[ "$(cat run/PerPass.dat)" = "$expected_pairs" ] || fail "$case_name: personal file: $(cat -A run/PerPass.dat)"
held=$(cups_jobs not-completed)
[ "$(wc -w <<< "$held")" -eq 1 ] || fail "$case_name: want one job held, got: $held"
cupsenable PDF
job=$(cups_wait_jobs 1) || fail "$case_name: the held job was not printed after cupsenable"
pdf=$(cups_pdf_of_job "$job") || fail "$case_name: no PDF"
pdftotext -layout -fixed 7.2 "$pdf" - | grep -qx ' \{24\}\* \{10\}Tiger7 \{12\}\*' ||
    fail "$case_name: the held sheet does not show the password"
pdftotext -layout -fixed 7.2 "$pdf" - | grep -qx ' \{24\}\* \{10\}Bank \{14\}\*' ||
    fail "$case_name: the held sheet does not show the application"
echo "ok"
