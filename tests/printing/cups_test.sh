#!/bin/bash
# The real binary printing through CUPS, the way most users print: no
# CORVAMEL_PRINTER, so the sheets go to lp, and from there through a
# private cupsd to a cups-pdf printer. The PDFs must hold every line the
# program sent, at its columns, one sheet per page: the single sheet, then
# the list of 20 pairs on two pages.
set -u
source "$(dirname "$0")/../support/stream.sh"
source "$(dirname "$0")/cups_spooler.sh"
data="$SOURCE_DIR/tests/data/reminders"

fail() {
    echo "FAIL: $*"
    [ -f "$work/spool/log/error_log" ] && grep -E '^[EW] ' "$work/spool/log/error_log" | tail -20
    exit 1
}
cups_for_test

# What a page of the PDF holds as text, one page after another, each ended
# by a form feed line. Texttopdf prints 10 characters an inch, so with a
# pitch of 7.2 points pdftotext puts every character at its printer column
# (without it, it guesses a pitch per line and shifts words by one).
# Courier's quote glyph reads back as a right single quote.
pdf_pages() {
    pdftotext -layout -fixed 7.2 "$1" - | sed "s/\xe2\x80\x99/'/g" | page_lines
}
# The same shape from the bytes sent to the printer: CR LF lines, pages
# ended by form feeds. Trailing blanks and blank lines at a page's end are
# not visible on paper and are dropped on both sides.
page_lines() {
    tr -d '\r' | awk 'BEGIN { RS = "\f" }
        {
            n = split($0, line, "\n"); last = 0
            for (i = 1; i <= n; i++) { sub(/[ \t]+$/, "", line[i]); if (line[i] != "") last = i }
            for (i = 1; i <= last; i++) print line[i]
            print "<page end>"
        }'
}
form_feeds() { tr -cd '\f' < "$1" | wc -c; }

cp "$data/all_pairs_20.dat" PerPass.dat
chmod 600 PerPass.dat
printf '"Tiger7"\r\n' > Selected.dat

# Start-up key; 5 and continue; option 2: correct, not added but associated
# with "Home Mail", print; option 1; back to the main menu and exit.
run_keys ' 5\rc2ynHome Mail\rp147\ry'
expect_rc 0

jobs=$(cups_wait_jobs 2) || fail "the spooler did not print both documents"
[ "$(wc -l <<< "$jobs")" -eq 2 ] || fail "want 2 print jobs, got: $jobs"

check_pdf() {  # job, expected printer bytes, name
    local pdf pages
    pdf=$(cups_pdf_of_job "$1") || fail "$3: no PDF from cups-pdf"
    pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
    [ "$pages" -eq "$(form_feeds "$2")" ] || fail "$3: $pages pages, want one a form feed ($(form_feeds "$2"))"
    page_lines < "$2" > "$3.expected"
    pdf_pages "$pdf" > "$3.got"
    diff -u "$3.expected" "$3.got" || fail "$3: the PDF's text is not what was printed"
}
check_pdf "$(sed -n 1p <<< "$jobs")" "$data/single_short.prn" single-sheet
check_pdf "$(sed -n 2p <<< "$jobs")" "$data/all_pairs_20.prn" all-pairs

# Nothing of the spooler's own chatter reaches the screens.
! grep -q 'request id' screens.txt errors.txt || fail "lp's output reached the screen"
cmp -s "$data/all_pairs_20.dat" PerPass.dat || fail "the personal file changed"
echo "ok"
