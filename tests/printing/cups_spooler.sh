# A private CUPS spooler for the printing tests and the pictures: a cupsd of
# our own (a child of the caller, in the foreground, under a folder of its
# own), with a PDF printer made by cups-pdf as the default destination. lp
# and lpadmin find it through CUPS_SERVER; the system's spooler and its
# settings are left alone. Source this file, then:
#   cups_require            install what is missing, or exit 77
#   cups_start FOLDER       start the spooler in FOLDER (empty; lp must get to it)
#   cups_wait_jobs N        wait until N jobs have been printed
#   cups_pdf_of_job ID      the PDF that cups-pdf wrote for a job
#   cups_stop               end the spooler, remove its printers and PDFs
#   cups_for_test           all of these for a test, in its folder (tests/support/common.sh)

cups_packages=(cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils ghostscript)

cups_log() { echo "cups: $*" >&2; }

cups_require() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: a private cupsd running the cups-pdf backend needs root"
        exit 77
    fi
    local missing=() pkg
    for pkg in "${cups_packages[@]}"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    cups_log "installing ${missing[*]}"
    if ! command -v apt-get >/dev/null ||
        ! DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -o DPkg::Lock::Timeout=120 update -q >&2 ||
        ! DEBIAN_FRONTEND=noninteractive timeout 300 apt-get -o DPkg::Lock::Timeout=120 install -y -q \
            --no-install-recommends "${missing[@]}" >&2; then
        echo "SKIP: cannot install ${missing[*]} from the package archive"
        exit 77
    fi
    # Where services run, installing cups also starts the system's
    # scheduler; ours runs beside it on a socket of its own.
}

# The folder cups-pdf writes to, from its settings: "Out", where ${HOME} is
# the job owner's home folder (from the user database, not the environment)
# and ${USER} the owner's name.
cups_out_dir() {
    local user home out
    user=$(id -un)
    home=$(getent passwd "$user" | cut -d: -f6)
    out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -1)
    out=${out%%[[:space:]]}
    [ -n "$out" ] || out='/var/spool/cups-pdf/${USER}'
    out=${out//'${HOME}'/$home}
    out=${out//'${USER}'/$user}
    echo "$out"
}

# The highest job number among the PDFs already in the output folder.
cups_highest_job_in_out() {
    ls "$cups_out" 2>/dev/null | sed -n 's/.*job_\([0-9]\+\).*/\1/p' | sort -n | tail -1
}

cups_start() {
    cups_root=$1
    local r=$cups_root
    # Filters run as lp and must reach the spool and the temporary folder.
    chmod 755 "$r"
    mkdir -p "$r"/{etc/ppd,spool,state,cache,log,tmp,bin/filter}
    chgrp lp "$r"/{spool,state,cache}
    chmod 0710 "$r/spool"
    chmod 0775 "$r/state" "$r/cache"
    chmod 1777 "$r/tmp"

    cat > "$r/etc/cupsd.conf" <<CONF
Listen $r/cups.sock
LogLevel debug
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat > "$r/etc/cups-files.conf" <<CONF
ServerRoot $r/etc
RequestRoot $r/spool
TempDir $r/tmp
StateDir $r/state
CacheDir $r/cache
ServerBin $r/bin
DataDir /usr/share/cups
AccessLog $r/log/access_log
ErrorLog $r/log/error_log
PageLog $r/log/page_log
SystemGroup root
User lp
Group lp
CONF

    # The programs of the system's spooler, but for the text filter. cupsd
    # always gives filters CHARSET=utf-8, and for UTF-8 texttopdf embeds a
    # TrueType font found through fontconfig under an Identity encoding with
    # no map back to characters: the PDF looks right, but its text reads
    # back as glyph numbers ("Hello" as "+HOOR"; after ps2write as Type 3
    # glyphs). The program prints plain ASCII, for which texttopdf uses the
    # standard Courier: a line printer's page, and text that reads back.
    local entry
    for entry in /usr/lib/cups/*; do
        [ "${entry##*/}" = filter ] || ln -s "$entry" "$r/bin/"
    done
    for entry in /usr/lib/cups/filter/*; do
        ln -s "$entry" "$r/bin/filter/"
    done
    rm "$r/bin/filter/texttopdf"
    printf '#!/bin/sh\nCHARSET=us-ascii exec /usr/lib/cups/filter/texttopdf "$@"\n' > "$r/bin/filter/texttopdf"
    chmod 755 "$r/bin/filter/texttopdf"

    # One private spooler at a time writes to the output folder (tests may
    # run side by side); job numbers go on from the highest there, so that
    # no PDF already there is written over and ours are told apart.
    exec {cups_lock_fd}</etc/cups/cups-pdf.conf
    flock -w 120 "$cups_lock_fd" || { cups_log "another test holds the spooler lock"; return 1; }
    cups_out=$(cups_out_dir)
    local highest
    highest=$(cups_highest_job_in_out)
    cups_first_job=$(( ${highest:-0} + 1 ))
    printf '# Job cache file for CUPS\nNextJobId %d\n' "$cups_first_job" > "$r/cache/job.cache"
    chgrp lp "$r/cache/job.cache"
    chmod 0640 "$r/cache/job.cache"
    [ -d "$cups_out" ] && cups_out_existed=1 || cups_out_existed=0
    cups_out_before=$(ls "$cups_out" 2>/dev/null)

    cupsd -f -c "$r/etc/cupsd.conf" -s "$r/etc/cups-files.conf" > "$r/log/cupsd.out" 2>&1 &
    cups_pid=$!
    export CUPS_SERVER="$r/cups.sock"
    local tries
    for tries in $(seq 100); do
        lpstat -r >/dev/null 2>&1 && break
        kill -0 "$cups_pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! lpstat -r >/dev/null 2>&1; then
        cups_log "cupsd did not start"
        cat "$r/log/cupsd.out" "$r/log/error_log" >&2 2>/dev/null
        return 1
    fi
    cups_printers=()
    cups_add_pdf_printer PDF || return 1
    lpadmin -d PDF || return 1
}

cups_add_pdf_printer() {
    lpadmin -p "$1" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null || {
        cups_log "lpadmin could not add printer $1"
        return 1
    }
    cups_printers+=("$1")
}

# Job numbers, one a line, of the jobs in the given state (completed,
# not-completed, all).
cups_jobs() {
    lpstat -W "$1" -o 2>/dev/null | awk '{ n = $1; sub(/.*-/, "", n); print n }' | sort -n
}

# Waits, at most about 30 seconds, until N jobs are completed and no other
# is waiting; prints their numbers.
cups_wait_jobs() {
    local want=$1 tries
    for tries in $(seq 300); do
        if [ "$(cups_jobs completed | wc -l)" -ge "$want" ] && [ -z "$(cups_jobs not-completed)" ]; then
            cups_jobs completed
            return 0
        fi
        sleep 0.1
    done
    cups_log "jobs not printed in time; completed: $(cups_jobs completed | tr '\n' ' ')," \
        "waiting: $(cups_jobs not-completed | tr '\n' ' ')"
    lpstat -l -p >&2
    return 1
}

# The PDF of a completed job: cups-pdf writes it when the job ends (a few
# tenths of a second are left for the file system).
cups_pdf_of_job() {
    local tries file
    for tries in $(seq 50); do
        file=$(ls -d "$cups_out"/*job_"$1".pdf "$cups_out"/job_"$1"-*.pdf 2>/dev/null | head -1)
        [ -n "$file" ] && [ -s "$file" ] && { echo "$file"; return 0; }
        sleep 0.1
    done
    cups_log "no PDF for job $1 in $cups_out"
    return 1
}

cups_stop() {
    [ -n "${cups_pid:-}" ] || return 0
    local name id printer
    # Removing a printer cancels its jobs; ending cupsd ends what still runs.
    for printer in "${cups_printers[@]}"; do
        lpadmin -x "$printer" 2>/dev/null
    done
    kill "$cups_pid" 2>/dev/null
    local tries
    for tries in $(seq 50); do
        kill -0 "$cups_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$cups_pid" 2>/dev/null
    wait "$cups_pid" 2>/dev/null
    cups_pid=
    # The PDFs of our jobs: new in the folder, with one of our job numbers.
    while IFS= read -r name; do
        id=$(sed -n 's/.*job_\([0-9]\+\).*/\1/p' <<< "$name")
        [ -n "$id" ] && [ "$id" -ge "$cups_first_job" ] || continue
        grep -qxF -- "$name" <<< "$cups_out_before" || rm -f -- "$cups_out/$name"
    done < <(ls "$cups_out" 2>/dev/null)
    [ "$cups_out_existed" -eq 1 ] || rmdir "$cups_out" 2>/dev/null
    flock -u "$cups_lock_fd"
    return 0
}

# For a test in its private folder: the spooler in $work/spool, stopped at
# the exit, and the program printing through lp to it alone (the user's own
# lp settings and destinations must not steer the job).
cups_for_test() {
    cups_require
    at_exit cups_stop
    # The spooler's filters run as lp and must get through to its folders.
    chmod 755 "$work"
    mkdir "$work/spool"
    cups_start "$work/spool" || fail "the spooler did not start"
    export HOME="$work"
    unset CORVAMEL_PRINTER LPDEST PRINTER
}
