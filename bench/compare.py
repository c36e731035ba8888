#!/usr/bin/env python3
"""Measures the figures of the performance table and writes it.

Every row with a ratio sets the program beside an anchor doing the same
work, measured the same way:

- whole process against whole process (the real binary in stream mode,
  started by corvamel_run_in with its input and output on files, against a
  standard tool on the same generated file). Both run in the same call of
  hyperfine, in rounds whose order alternates (A B, B A, ...). The figure
  is the median of all runs of each side, the ratio the ratio of the two
  medians, and the spread the lowest and highest ratio of a single round.
  What each side writes to its standard output goes to a file in memory
  (tmpfs) while it is timed, never to /dev/null: GNU grep takes an output
  on /dev/null for -q and stops at the first match, and a side that may
  skip its work must not; and not to a disk, where ext4 writes a file back
  when a writer that truncated it closes it. The files the work is about
  (the master file, sort's and grep's output files) are on the disk. A run of each
  side first checks its answer (the same count, the same file, every
  record in order).
- in process against the anchor's own library call (Google Benchmark,
  corvamel_bench): both timed in the same iterations, in turn, and the
  ratio of each repetition; the figure is the median repetition and the
  spread the lowest and highest.

Rows whose figure depends on the kernel level (the sort, the screen text,
the reader's long lines) are measured again under CORVAMEL_KERNEL at every
level the processor has; `corvamel --version` says which level ran, and the
row names it.

Rows without an anchor give their figure's median and spread. A goal met by
the median but not by the worst round is reported as "not clearly: within
the spread", not as met.

A row whose feature is not in the binary yet is listed as not measured. The
table is printed, and written into README.md between the performance markers
unless --no-readme is given.

Usually run through bench/compare.sh (which installs the tools and makes the
fixtures) or `make bench`.
"""

import argparse
import collections
import datetime
import fcntl
import json
import os
import pathlib
import platform
import re
import select
import shlex
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BEGIN = "<!-- performance:begin -->"
END = "<!-- performance:end -->"

# A password that none of the generated files holds (checked before use).
NEW_PASSWORD = "QZXWQZXWQZXWQZXW"

# What holds a figure back, shown under the table when its goal is not
# clearly met.
KNOWN_LIMITS = {
    "search, length 6 and a letter, 32,767 records: start, search, exit":
        "the figure is the whole run of the program, start-up, menus and screens included, against grep "
        "counting the lines alone; the search reads the master file twice, a count and then the scan, as the "
        "program always has",
    "search, length 6 and a letter, 32,000 long records (105 MiB): count and scan":
        "most of each pass is the copy out of the page cache, which the floor makes too; the rest is one look "
        "at the bytes, for the end-of-file mark and the groups without a line byte, which below AVX2 is made "
        "with 128-bit vectors, where the floor's memchr is the C library's own with the widest vectors the "
        "processor has",
    "start to menu to exit, stream mode":
        "a run from start to exit executes about a hundred of the program's functions, which lld links "
        "first (src/start_up_order.txt), with .init, .fini and the PLT just before them "
        "(cmake/start_up_sections.ld); a pause that a key already typed has ended reads no clock, and the "
        "console's queues and the start-up picture allocate nothing. What is left is about 70 us above "
        "/bin/true here. A trivial C++ program with libstdc++ linked in takes 26 to 31 us of it (its "
        "run-time's relocations and the exception pool's allocation, which sets up the heap), and this "
        "binary returning at the top of main 19 us more (130 C library functions bound at start, as "
        "BIND_NOW asks, 600 relocations into three pages of data made read-only after them, the "
        "initialisers of libstdc++ and libvterm, a bigger exit); the rest is the program's own start, "
        "screens and exit. Most of it is first touches of pages, about 12 a run more than /bin/true makes: "
        "3 of stack (the screen model, the copy of the last screen written, the "
        "file table), 2 of heap, 3 of relocated data, 1 or 2 of code. Packed relative relocations (RELR) "
        "were measured to make no difference. The kernel levels differ only by the variable set for them: "
        "an unrelated variable of the same length costs what CORVAMEL_KERNEL=avx2 does; no level's code is "
        "slower to start. Linking the C library in as well (-static-pie, PIE, RELRO and BIND_NOW kept) was "
        "measured at 1.04x, but the package would then take no security update of the C library and name "
        "no dependency on it, and the stripped binary would no longer show its stack protector and checked "
        "calls to the hardening check, so it is not done",
    "whole SORT, 32,767 records as appended sorted batches of 256":
        "the work file is synced to disk before it is renamed over the master file, and the folder after "
        "it, so that a crash never leaves a half-written or a lost master file; sort -o does not sync, and "
        "the two waits for the disk are in our figure only; sort also spreads its work over several "
        "processors, and its time changes most with what else the machine is doing",
    "whole SORT, 32,767 random records":
        "as for the batches: the two syncs are in our figure only",
    "whole SORT, 32,767 records as appended sorted batches of 256, kernel avx2":
        "the batches need 611 passes and 5.7 million exchanges; with AVX2 the phases of long chains are made "
        "by insertion, four chains side by side, whose cost follows the exchanges: at gap 127 alone each key "
        "moves past some 55 others (1.8 million exchanges, a quarter of the sort's time). The bundles of "
        "chains that make them at a fraction of that need AVX-512's lane masks and its 32 registers (a form "
        "with AVX2 blends was measured slower than the passes), and a merge that counts each key's greater "
        "keys in front was measured slower than the insertion at every gap; and the two syncs are in our "
        "figure only",
    "whole CLEAN, 32,767 records":
        "the work file is synced to disk before it is renamed over the master file, and the folder after "
        "it; grep's output is not synced",
    "sort phase, 32,767 records as appended sorted batches of 256":
        "the batches are close to the worst case of the program's diminishing-gap exchange sort (611 passes "
        "and 5.7 million exchanges, against 184 and 0.7 million for random records), which must make the "
        "same passes and exchanges as ever",
}


class Row:
    def __init__(self, figure, ours="", anchor="", ratio="", goal="", met="", note=""):
        self.figure, self.ours, self.anchor = figure, ours, anchor
        self.ratio, self.goal, self.met, self.note = ratio, goal, met, note


def not_measured(figure, goal, why):
    return Row(figure, "-", "-", "-", goal, "not measured", why)


def wrong(figure, goal, why):
    return Row(figure, "-", "-", "-", goal, "WRONG", why)


def fmt_time(seconds):
    if seconds >= 1:
        return f"{seconds:.2f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} us"


def fmt_rate(bytes_per_second):
    return f"{bytes_per_second / 1e6:.0f} MB/s"


def fmt_kib(kib):
    return f"{kib / 1024:.1f} MiB" if kib >= 1024 else f"{kib} KiB"


def fmt_ratio(ratio, low, high, limit=None):
    """Two decimals; three where one of the figures would round onto the goal's limit, so that a figure on
    either side of it does not read as the limit itself."""
    digits = 3 if limit is not None and any(f"{x:.2f}" == f"{limit:.2f}" for x in (ratio, low, high)) else 2
    return f"{ratio:.{digits}f}x ({low:.{digits}f}-{high:.{digits}f})"


def judge(median, low, high, limit, at_most=True):
    """'yes' when the whole spread meets the goal, 'no' when the median does not."""
    if at_most:
        met, clearly = median <= limit, high <= limit
    else:
        met, clearly = median >= limit, low >= limit
    if clearly:
        return "yes"
    return "not clearly: within the spread" if met else "no"


class Pair:
    """Two whole processes timed in alternating rounds."""

    def __init__(self, ours, anchor, ratios):
        self.ours, self.anchor = ours, anchor
        self.ratio = ours / anchor
        self.low, self.high = min(ratios), max(ratios)

    def ratio_text(self, limit=None):
        return fmt_ratio(self.ratio, self.low, self.high, limit)

    def judge(self, limit):
        return judge(self.ratio, self.low, self.high, limit)


# The kernel levels, widest first, as CORVAMEL_KERNEL names them.
LEVELS = ["avx512", "avx2", "ssse3", "plain"]


def level_figure(figure, level):
    return figure if level is None else f"{figure}, kernel {level}"


def plain_figure(figure):
    """The figure without the kernel level its row was measured at."""
    return re.sub(r", kernel [a-z0-9]+$", "", figure)


class Bench:
    def __init__(self, args):
        self.binary = pathlib.Path(args.binary).resolve()
        self.tools = pathlib.Path(args.tools).resolve()
        self.run_in_tool = self.tools / "corvamel_run_in"
        self.fixtures = pathlib.Path(args.fixtures).resolve()
        self.rounds = args.rounds
        self.runs = args.runs
        self.bench_json = args.bench_json
        self.level_json = dict(item.split("=", 1) for item in args.level_json or [])
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="corvamel-compare-"))
        self.outputs = self.output_folder()
        self.repetitions = {}
        self.keys_dir = self.work / "keys"
        self.keys_dir.mkdir()
        self.levels = self.kernel_levels()

    @staticmethod
    def output_folder():
        """Where the timed processes' standard output goes: a folder in memory (tmpfs) where there is one.
        On a disk, ext4 starts writing back a file that was truncated and written again as soon as it is
        closed (auto_da_alloc), which costs a writer more than its own work (a fifth of a start-up whose
        screens go there, against /bin/true, which writes nothing); and never /dev/null, where GNU grep
        stops at its first match."""
        for base in ("/dev/shm", None):
            try:
                return pathlib.Path(tempfile.mkdtemp(prefix="corvamel-compare-out-", dir=base))
            except OSError:
                continue
        raise OSError("no folder for the outputs")

    def output(self, name):
        return self.outputs / name

    # ---- kernel levels

    def level_that_runs(self, level):
        """The level the binary says it runs with CORVAMEL_KERNEL=level (None: unset)."""
        env = dict(os.environ)
        env.pop("CORVAMEL_KERNEL", None)
        if level:
            env["CORVAMEL_KERNEL"] = level
        out = subprocess.run([str(self.binary), "--version"], capture_output=True, text=True, env=env).stdout
        m = re.search(r"^kernel level: ([a-z0-9]+)", out, re.M)
        return m.group(1) if m else None

    def kernel_levels(self):
        """Every level this processor runs, widest first, as the binary reports them."""
        top = self.level_that_runs(None)
        levels = [level for level in LEVELS if self.level_that_runs(level) == level]
        print(f"kernel levels: this processor runs {top}; rows that depend on it are measured at "
              f"{', '.join(levels) or 'none'}", flush=True)
        return levels

    @staticmethod
    def level_env(level):
        return [f"CORVAMEL_KERNEL={level}"] if level else []

    # ---- running the real binary in stream mode

    def keys_file(self, name, keys):
        path = self.keys_dir / name
        path.write_bytes(keys.encode("latin-1"))
        return path

    def folder(self, name, master=None):
        path = self.work / name
        if path.exists():
            shutil.rmtree(path)
        path.mkdir()
        if master:
            shutil.copyfile(self.fixtures / master, path / "PassMast.arc")
        return path

    def run_in(self, folder, stdin, stdout, argv, env=()):
        """A whole process as an argument list: argv run in `folder` with its input and output on files."""
        return [str(self.run_in_tool), str(folder), str(stdin), str(stdout), *env, *map(str, argv)]

    def stream_command(self, folder, keys_file, out=None, level=None):
        """The binary on its keys; its screens go to a file (by default one in the output folder)."""
        return self.run_in(folder, keys_file, out or self.output(f"{folder.name}-screens.txt"), [self.binary],
                           env=self.level_env(level))

    @staticmethod
    def run(argv):
        return subprocess.run(argv).returncode

    def run_once(self, folder, keys_file, level=None):
        """Runs the binary once with its screens on a file; returns (exit code, transcript text)."""
        rc = self.run(self.stream_command(folder, keys_file, folder / "screens.txt", level))
        text = (folder / "screens.txt").read_bytes().decode("utf-8", "replace")
        return rc, text

    @staticmethod
    def not_available(transcript):
        return "Option Not Available" in transcript

    # ---- hyperfine

    def hyperfine(self, out, commands, runs):
        """commands: (name, argv, prepare argv or None); run without a shell."""
        cmd = ["hyperfine", "-N", "--style", "none", "--runs", str(runs), "--warmup", "2", "--export-json", str(out)]
        if any(prep for _, _, prep in commands):
            for _, _, prep in commands:
                cmd += ["--prepare", shlex.join(prep or ["true"])]
        for name, argv, _ in commands:
            cmd += ["--command-name", name, shlex.join(argv)]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return {r["command"]: r["times"] for r in json.loads(out.read_text())["results"]}

    def timed(self, commands, runs_scale=1):
        """Whole processes in rounds whose order alternates: commands is a list of (name, argv, prepare);
        returns each one's Pair against the first."""
        times = {name: [] for name, _, _ in commands}
        ratios = {name: [] for name, _, _ in commands[1:]}
        first = commands[0][0]
        for r in range(self.rounds):
            order = list(commands) if r % 2 == 0 else list(reversed(commands))
            got = self.hyperfine(self.work / f"hyperfine-{r}.json", order, self.runs * runs_scale)
            for name, t in got.items():
                times[name] += t
            for name in ratios:
                ratios[name].append(statistics.median(got[first]) / statistics.median(got[name]))
        ours = statistics.median(times[first])
        return {name: Pair(ours, statistics.median(times[name]), ratios[name]) for name in ratios}

    def pair(self, ours, anchor, prepare_ours=None, prepare_anchor=None, runs_scale=1):
        """Two whole processes in rounds of alternating order."""
        return self.timed([("ours", ours, prepare_ours), ("anchor", anchor, prepare_anchor)], runs_scale)["anchor"]

    # ---- Google Benchmark results: every repetition of each benchmark

    def load_benchmarks(self):
        files = [(None, self.bench_json)] + list(self.level_json.items())
        for level, path in files:
            if not path or not pathlib.Path(path).exists():
                continue
            data = json.loads(pathlib.Path(path).read_text())
            for b in data.get("benchmarks", []):
                if b.get("error_occurred") or b.get("run_type") == "aggregate":
                    continue
                self.repetitions.setdefault((level, b.get("run_name", b["name"])), []).append(b)

    def benchmark(self, name, level=None):
        return self.repetitions.get((level, name), [])

    @staticmethod
    def seconds(b):
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
        return b["real_time"] * scale

    @staticmethod
    def spread(values):
        return statistics.median(values), min(values), max(values)

    def paired_in_process(self, name, level=None):
        """(ours seconds, anchor seconds, ratio, low, high) of a benchmark that times both in turn."""
        reps = [b for b in self.benchmark(name, level) if "ours_s" in b and "anchor_s" in b]
        if not reps:
            return None
        ratios = [b["ours_s"] / b["anchor_s"] for b in reps]
        ratio, low, high = self.spread(ratios)
        return (statistics.median(b["ours_s"] for b in reps), statistics.median(b["anchor_s"] for b in reps),
                ratio, low, high, reps[0])

    # ---- the figures

    def row_reader(self, bench_name, fixture_name, figure, goal=0.25):
        """A reader against memchr counting the same file's line feeds in the same process; the ratio is
        of the speeds (the anchor's time over ours). goal None: shown for comparison only."""
        goal_text = f"at least {goal:g}x" if goal else "none (for comparison)"
        paired = self.paired_in_process(bench_name)
        if not paired:
            return not_measured(figure, goal_text, f"no benchmark {bench_name}")
        ours_s, anchor_s, _, _, _, first = paired
        lines = (self.fixtures / fixture_name).read_bytes().count(b"\n")
        counted, anchor_counted = int(first.get("lines", -1)), int(first.get("anchor_lines", -1))
        if counted != lines or anchor_counted != lines:
            return wrong(figure, goal_text, f"{counted} lines read, memchr counts {anchor_counted}, the file {lines}")
        size = (self.fixtures / fixture_name).stat().st_size
        speeds = [b["anchor_s"] / b["ours_s"] for b in self.benchmark(bench_name)]
        speed, low, high = self.spread(speeds)
        met = judge(speed, low, high, goal, at_most=False) if goal else "-"
        return Row(figure, f"{fmt_rate(size / ours_s)} ({fmt_time(ours_s)})",
                   f"{fmt_rate(size / anchor_s)} ({fmt_time(anchor_s)}; memchr line count, in process)",
                   fmt_ratio(speed, low, high), goal_text, met)

    def row_reader_memory(self):
        figure = "peak memory growth of a next_record_line pass, 100 MB file"
        goal = "one line and the channel buffer (under 1 MiB)"
        reps = [b for b in self.benchmark("BM_read_record_line_pass/big") if "peak_growth_kib" in b]
        if not reps:
            return not_measured(figure, goal, "no peak_growth_kib from BM_read_record_line_pass/big")
        growth = int(max(b["peak_growth_kib"] for b in reps))
        size = (self.fixtures / "big.arc").stat().st_size // 1024
        return Row(figure, fmt_kib(growth), f"{fmt_kib(size)} (file size)", "-", goal,
                   "yes" if growth < 1024 else "no")

    def row_in_process(self, bench_name, figure, limit=5e-3):
        """A menu function driven headless: its time alone, no anchor."""
        goal = f"under {fmt_time(limit)}"
        reps = self.benchmark(bench_name)
        if not reps:
            return not_measured(figure, goal, f"no benchmark {bench_name}")
        median, low, high = self.spread([self.seconds(b) for b in reps])
        return Row(figure, f"{fmt_time(median)} ({fmt_time(low)}-{fmt_time(high)}, in process)", "-", "-", goal,
                   judge(median, low, high, limit))

    def row_search(self):
        figure = "search, length 6 and a letter, 32,767 records: start, search, exit"
        goal = "at most 1x"
        folder = self.folder("search", "random.arc")
        keys = self.keys_file("search", " 1\r6\rA\rye7\ry")
        rc, text = self.run_once(folder, keys)
        if self.not_available(text) or "Search Password Database" not in text:
            return not_measured(figure, goal, "search not in the binary yet")
        m = re.search(r"(\d+)\s+Password\(s\) Match Your Criteria", text)
        found = int(m.group(1)) if m else 0
        # The count goes to a file: with its output on /dev/null, GNU grep
        # stops at the first match, as -q does, and would not count at all.
        grep = self.run_in(folder, "/dev/null", self.output("grep.txt"),
                           ["grep", "-xc", "A[^\r]\\{5\\}\r", folder / "PassMast.arc"], env=["LC_ALL=C"])
        self.run(grep)
        expected = int(self.output("grep.txt").read_text().strip() or 0)
        if rc != 0 or found != expected:
            return wrong(figure, goal, f"found {found}, grep -xc {expected}, exit code {rc}")
        p = self.pair(self.stream_command(folder, keys), grep)
        return Row(figure, fmt_time(p.ours), fmt_time(p.anchor) + " (grep -xc > file, whole process)",
                   p.ratio_text(1), goal, p.judge(1), f"{found} matches")

    def row_search_long(self, level=None):
        figure = level_figure("search, length 6 and a letter, 32,000 long records (105 MiB): count and scan", level)
        goal = "at most 1.2x"
        paired = self.paired_in_process("BM_search_long", level)
        if not paired:
            return not_measured(figure, goal, "no benchmark BM_search_long" + (f" at {level}" if level else ""))
        ours_s, anchor_s, ratio, low, high, first = paired
        if int(first.get("lines", 0)) != 1:
            return wrong(figure, goal, "the search did not end on No Password(s) Found")
        return Row(figure, f"{fmt_time(ours_s)} (in process)",
                   fmt_time(anchor_s) + " (the file read twice, memchr line counts, in process)",
                   fmt_ratio(ratio, low, high, 1.2), goal, judge(ratio, low, high, 1.2))

    def listing_keys(self, name, records):
        pages = (len(records) + 32) // 33
        return self.keys_file(name, " 3\ra" + "\r" * (pages - 1) + "\r7\ry"), pages

    def row_listing(self, fixture_name="random.arc", label="32,767 records", limit=1.1, level=None):
        fixture = self.fixtures / fixture_name
        stored = fixture.read_bytes().decode("latin-1").split("\r\n")[:-1]
        keys, pages = self.listing_keys(f"listing-{fixture_name}", stored)
        figure = level_figure(f"paging the whole listing in stream mode, {label} ({pages} pages)", level)
        goal = f"at most {limit:g}x"
        folder = self.folder(f"listing-{fixture_name}", fixture_name)
        rc, text = self.run_once(folder, keys, level)
        if self.not_available(text) or "List All Records" not in text:
            return not_measured(figure, goal, "the listing not in the binary yet")
        # Each page prompt counts 33 more records of the total, and the last
        # page ends the list with the file's last record, or its last row of
        # the screen. (Not every record stays on the screen: one too long for
        # its column pushes the next down a row, where the prompt may write
        # over it, and one of many rows scrolls the others away.)
        prompts = [(int(a), int(b)) for a, b in re.findall(r"Last Password #\s+(\d+)\s+Of\s+(\d+)", text)]
        screens = text.split("\f\n")
        last_page = next((s for s in reversed(screens) if "Or Hit Enter for Main Menu" in s), "")
        # A record of many rows leaves its last row at the bottom, where the
        # end-of-list prompt writes over it from column 20 on.
        last = stored[-1]
        if len(last) > 80:
            on_last_page = last[80 * ((len(last) - 1) // 80):][:19] in last_page
        else:
            on_last_page = last in last_page.split()
        listed = prompts == [(33 * k, len(stored)) for k in range(1, pages)] and on_last_page
        pr_out = self.output(f"pr-{fixture_name}.txt")
        pr = self.run_in(folder, "/dev/null", pr_out, ["pr", "-4", "-t", fixture])
        self.run(pr)
        printed = pr_out.read_bytes().decode("latin-1").split()
        all_printed = len(printed) == len(stored) and (len(stored[0]) > 20 or
                                                      collections.Counter(printed) == collections.Counter(stored))
        if rc != 0 or not listed or not all_printed:
            return wrong(figure, goal, f"{len(prompts)} page prompts, the last record "
                         f"{'on' if on_last_page else 'not on'} the last page; pr -4 -t printed "
                         f"{len(printed)} of {len(stored)} records; exit code {rc}")
        p = self.pair(self.stream_command(folder, keys, level=level), pr)
        return Row(figure, fmt_time(p.ours), fmt_time(p.anchor) + " (pr -4 -t > file)", p.ratio_text(limit), goal,
                   p.judge(limit), "every page, Enter at each prompt")

    def row_sort_phase(self, kind, label, limit):
        figure = f"sort phase, {label}"
        goal = f"at most {limit:g}x"
        paired = self.paired_in_process(f"BM_sort_ratio_{kind}")
        if not paired:
            return not_measured(figure, goal, f"no benchmark BM_sort_ratio_{kind}")
        ours_s, anchor_s, ratio, low, high, first = paired
        if not first.get("same_order"):
            return wrong(figure, goal, "the gap sort and std::sort disagree on the order")
        return Row(figure, f"{fmt_time(ours_s)} ({int(first['passes'])} passes)",
                   fmt_time(anchor_s) + " (std::sort of the same keys, in process)", fmt_ratio(ratio, low, high),
                   goal, judge(ratio, low, high, limit))

    @staticmethod
    def restore(fixture, folder, work_file):
        """A prepare command: the master file put back and the work file gone."""
        return ["sh", "-c", f"cp {shlex.quote(str(fixture))} {shlex.quote(str(folder / 'PassMast.arc'))}"
                f" && rm -f {shlex.quote(str(folder / work_file))}"]

    def synced_anchor(self, name, fixture, tool):
        """The anchor that replaces a file as the program does: `tool` writes tmp, tmp is synced, renamed
        over f, and the folder synced. Returns (folder, argv, prepare)."""
        folder = self.folder(name)
        script = f"{tool} && sync tmp && mv tmp f && sync ."
        prepare = ["cp", str(fixture), str(folder / "f")]
        return folder, self.run_in(folder, "/dev/null", self.output(f"{name}.txt"), ["sh", "-c", script],
                                   env=["LC_ALL=C"]), prepare

    def row_whole_sort(self, fixture_name, label, limit, level=None, synced=False):
        figure = level_figure(f"whole SORT, {label}", level)
        goal = f"at most {limit:g}x" + (" of the synced anchor" if synced else "")
        fixture = self.fixtures / fixture_name
        folder = self.folder(f"sort-{fixture_name}", fixture_name)
        keys = self.keys_file("sort", " SORT\r7\ry")
        rc, text = self.run_once(folder, keys, level)
        if self.not_available(text) or "Sort Complete" not in text:
            return not_measured(figure, goal, "SORT not in the binary yet")
        base_dir = self.folder(f"sort-anchor-{fixture_name}")
        base_out = base_dir / "sorted.arc"
        anchor = self.run_in(base_dir, "/dev/null", self.output(f"{base_dir.name}.txt"),
                             ["sort", "-o", base_out, fixture], env=["LC_ALL=C"])
        self.run(anchor)
        if rc != 0 or (folder / "PassMast.arc").read_bytes() != base_out.read_bytes():
            return wrong(figure, goal, f"the sorted file differs from LC_ALL=C sort (exit code {rc})")
        ours = ("ours", self.stream_command(folder, keys, level=level), self.restore(fixture, folder, "Sorted.Tmp"))
        if not synced:
            p = self.pair(ours[1], anchor, ours[2], None)
            return Row(figure, fmt_time(p.ours) + " (syncs the file and the folder)",
                       fmt_time(p.anchor) + " (LC_ALL=C sort -o, no sync)", p.ratio_text(limit), goal, p.judge(limit))
        sync_dir, sync_anchor, sync_prepare = self.synced_anchor(f"sort-synced-{fixture_name}", fixture,
                                                                 "sort -o tmp f")
        shutil.copyfile(fixture, sync_dir / "f")
        self.run(sync_anchor)
        if (sync_dir / "f").read_bytes() != base_out.read_bytes():
            return wrong(figure, goal, "the synced anchor's file differs from LC_ALL=C sort")
        pairs = self.timed([ours, ("synced", sync_anchor, sync_prepare), ("unsynced", anchor, None)])
        p, bare = pairs["synced"], pairs["unsynced"]
        return Row(figure, fmt_time(p.ours) + " (syncs the file and the folder)",
                   fmt_time(p.anchor) + f" (sort -o tmp, sync tmp, mv tmp f, sync .); unsynced sort -o "
                   f"{fmt_time(bare.anchor)}, ours {bare.ratio_text()} of it", p.ratio_text(limit), goal, p.judge(limit))

    def row_clean(self, fixture_name="clean.arc", label="32,767 records", limit=1.5, level=None, synced=False):
        figure = level_figure(f"whole CLEAN, {label}", level)
        goal = f"at most {limit:g}x" + (" of the synced anchor" if synced else "")
        fixture = self.fixtures / fixture_name
        folder = self.folder(f"clean-{fixture_name}", fixture_name)
        keys = self.keys_file("clean", " CLEAN\ry\r7\ry")
        rc, text = self.run_once(folder, keys, level)
        if self.not_available(text) or "Clean Up Master File" not in text:
            return not_measured(figure, goal, "CLEAN not in the binary yet")
        base_dir = self.folder(f"clean-anchor-{fixture_name}")
        base_out = base_dir / "cleaned.arc"
        pattern = ["grep", "-v", "-x", "-e", " *\r", "-e", " *0 *\r"]
        anchor = self.run_in(base_dir, "/dev/null", base_out, [*pattern, fixture], env=["LC_ALL=C"])
        self.run(anchor)
        removed = fixture.read_bytes().count(b"\n") - base_out.read_bytes().count(b"\n")
        m = re.search(r"(\d+)\s+Bad Records Removed", text)
        reported = int(m.group(1)) if m else 0
        if rc != 0 or (folder / "PassMast.arc").read_bytes() != base_out.read_bytes() or reported != removed:
            return wrong(figure, goal, f"differs from grep -v -x (removed {reported}, grep {removed}, "
                         f"exit code {rc})")
        ours = ("ours", self.stream_command(folder, keys, level=level), self.restore(fixture, folder, "Passmast.tmp"))
        if not synced:
            p = self.pair(ours[1], anchor, ours[2], None)
            return Row(figure, fmt_time(p.ours) + " (syncs the file and the folder)",
                       fmt_time(p.anchor) + " (grep -v -x >, no sync)", p.ratio_text(limit), goal, p.judge(limit),
                       f"{removed} removed")
        grep_text = shlex.join([*pattern, "f"])
        sync_dir, sync_anchor, sync_prepare = self.synced_anchor(f"clean-synced-{fixture_name}", fixture,
                                                                 f"{{ {grep_text} > tmp; [ $? -le 1 ]; }}")
        shutil.copyfile(fixture, sync_dir / "f")
        self.run(sync_anchor)
        if (sync_dir / "f").read_bytes() != base_out.read_bytes():
            return wrong(figure, goal, "the synced anchor's file differs from grep -v -x")
        pairs = self.timed([ours, ("synced", sync_anchor, sync_prepare), ("unsynced", anchor, None)])
        p, bare = pairs["synced"], pairs["unsynced"]
        return Row(figure, fmt_time(p.ours) + " (syncs the file and the folder)",
                   fmt_time(p.anchor) + f" (grep -v -x > tmp, sync tmp, mv tmp f, sync .); unsynced grep "
                   f"{fmt_time(bare.anchor)}, ours {bare.ratio_text()} of it", p.ratio_text(limit), goal, p.judge(limit),
                   f"{removed} removed")

    def row_add(self, fixture_name="random20k.arc", label="20,000 records", level=None):
        figure = level_figure(f"ADD of one password, {label}", level)
        goal = "at most 1x"
        fixture = self.fixtures / fixture_name
        if NEW_PASSWORD.encode() in fixture.read_bytes():
            return wrong(figure, goal, f"{NEW_PASSWORD} is in the fixture")
        folder = self.folder(f"add-{fixture_name}", fixture_name)
        keys = self.keys_file("add", f" 4\r{NEW_PASSWORD}\ryEND\r7\ry")
        rc, text = self.run_once(folder, keys, level)
        if self.not_available(text) or "Enter New Password(s)" not in text:
            return not_measured(figure, goal, "ADD not in the binary yet")
        base_dir = self.folder(f"add-anchor-{fixture_name}")
        base_file = base_dir / "PassMast.arc"
        script = f"grep -qix '{NEW_PASSWORD}\r' PassMast.arc || printf '%s\\r\\n' {NEW_PASSWORD} >> PassMast.arc"
        anchor = self.run_in(base_dir, "/dev/null", self.output(f"{base_dir.name}.txt"), ["sh", "-c", script])
        shutil.copyfile(fixture, base_file)
        self.run(anchor)
        if rc != 0 or (folder / "PassMast.arc").read_bytes() != base_file.read_bytes():
            return wrong(figure, goal, f"the master file differs from grep and printf >> (exit code {rc})")
        # Each run finds the file as it was: the appended line cut off again.
        size = str(fixture.stat().st_size)
        prep_ours = ["truncate", "-s", size, str(folder / "PassMast.arc")]
        prep_anchor = ["truncate", "-s", size, str(base_file)]
        p = self.pair(self.stream_command(folder, keys, level=level), anchor, prep_ours, prep_anchor)
        return Row(figure, fmt_time(p.ours), fmt_time(p.anchor) + " (sh: grep -qix, printf >>)", p.ratio_text(1),
                   goal, p.judge(1), "whole processes, start-up included")

    def row_start_up(self, level=None):
        figure = level_figure("start to menu to exit, stream mode", level)
        goal = "at most 1.1x"
        folder = self.folder("start", "random.arc")
        keys = self.keys_file("start", " 7\ry")
        rc, text = self.run_once(folder, keys, level)
        if rc != 0 or "Are You Sure (Y/N)" not in text or "M a i n   M e n u" not in text:
            return wrong(figure, goal, f"exit code {rc}, no main menu or exit question in the transcript")
        anchor = self.run_in(folder, keys, self.output("true.txt"), ["/bin/true"])
        if self.run(anchor) != 0:
            return wrong(figure, goal, "/bin/true failed")
        p = self.pair(self.stream_command(folder, keys, level=level), anchor, runs_scale=4)
        return Row(figure, fmt_time(p.ours), fmt_time(p.anchor) + " (/bin/true)", p.ratio_text(1.1), goal,
                   p.judge(1.1))

    def row_menu_answer(self):
        figure = "menu: Enter to the next screen drawn"
        goal = "under 1 ms CPU"
        reps = [b for b in self.benchmark("BM_menu_answer_to_redraw") if "items_per_second" in b]
        if not reps:
            return not_measured(figure, goal, "no benchmark BM_menu_answer_to_redraw")
        median, low, high = self.spread([1 / b["items_per_second"] for b in reps])
        return Row(figure, f"{fmt_time(median)} ({fmt_time(low)}-{fmt_time(high)}, in process)", "-", "-", goal,
                   judge(median, low, high, 1e-3))

    # ---- bytes to a terminal: the real binary on a pseudo-terminal

    def terminal_session(self, folder):
        """Runs the binary on an 80x25 pty and returns the bytes it writes for each step, or raises."""
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

        def controlling_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        env = dict(os.environ, TERM="xterm-256color")
        env.pop("CORVAMEL_PRINTER", None)
        child = subprocess.Popen([str(self.binary)], stdin=slave, stdout=slave, stderr=slave, cwd=folder, env=env,
                                 preexec_fn=controlling_terminal, close_fds=True)
        os.close(slave)

        def output(quiet, first):
            """What the program writes until it has been quiet for `quiet` seconds."""
            data, deadline = b"", time.monotonic() + first
            while True:
                timeout = quiet if data else deadline - time.monotonic()
                if timeout <= 0:
                    return data
                ready, _, _ = select.select([master], [], [], timeout)
                if not ready:
                    return data
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    return data
                if not chunk:
                    return data
                data += chunk

        try:
            steps = {"start-up picture": output(0.5, 10)}
            os.write(master, b" ")
            steps["main menu"] = output(0.5, 5)
            os.write(master, b"\x1b")  # Esc at an empty answer: nothing to erase
            steps["a key that changes nothing"] = output(0.5, 1)
            os.write(master, b"9\r")  # an answer the menu turns down
            steps["one line changed"] = output(0.5, 1)
            steps["the menu again after its clear"] = output(0.5, 5)  # after the pause of 2 seconds
            os.write(master, b"7\r")
            output(0.5, 5)
            os.write(master, b"y")
            output(0.5, 5)
            rc = child.wait(timeout=10)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
            os.close(master)
        return rc, steps

    def row_terminal_bytes(self):
        figure = ("terminal bytes, the real binary on an 80x25 pty: start-up picture / main menu / a key that "
                  "changes nothing / one line changed / the menu again after its clear")
        goal = "at most 2,500 / 2,500 / 0 / 80 / 80"
        limits = [2500, 2500, 0, 80, 80]
        folder = self.folder("terminal", "random.arc")
        counts = []
        try:
            for _ in range(3):
                rc, steps = self.terminal_session(folder)
                if rc != 0 or b"M a i n   M e n u" not in steps["main menu"] \
                        or b"Option Not Available" not in steps["one line changed"]:
                    return wrong(figure, goal, f"exit code {rc}, the menu or the message missing from the bytes")
                counts.append([len(v) for v in steps.values()])
        except (OSError, subprocess.SubprocessError) as error:
            return not_measured(figure, goal, f"no pseudo-terminal: {error}")
        low = [min(c[i] for c in counts) for i in range(len(limits))]
        high = [max(c[i] for c in counts) for i in range(len(limits))]
        shown = " / ".join(f"{lo}" if lo == hi else f"{lo}-{hi}" for lo, hi in zip(low, high))
        met = all(h <= limit for h, limit in zip(high, limits))
        return Row(figure, shown + " (3 runs)", "-", "-", goal, "yes" if met else "no")

    def row_memory(self):
        figure = "peak RSS of SORT, 32,767 records"
        goal = "at most 4 MiB above start-to-exit"
        if not pathlib.Path("/usr/bin/time").exists():
            return not_measured(figure, goal, "/usr/bin/time missing (package time)")
        fixture = self.fixtures / "random.arc"

        def peak(name, keys):
            folder = self.folder(name, "random.arc")
            rss = folder / "rss.txt"
            with open(self.keys_file(name, keys), "rb") as stdin, open(folder / "screens.txt", "wb") as out:
                rc = subprocess.run(["/usr/bin/time", "-o", str(rss), "-f", "%M", str(self.binary)],
                                    cwd=folder, stdin=stdin, stdout=out, stderr=subprocess.DEVNULL).returncode
            text = (folder / "screens.txt").read_text("utf-8", "replace")
            return rc, text, int(rss.read_text().split()[-1])

        rc, text, sort_kib = peak("rss-sort", " SORT\r7\ry")
        if self.not_available(text) or "Sort Complete" not in text:
            return not_measured(figure, goal, "SORT not in the binary yet")
        _, _, idle_kib = peak("rss-idle", " 7\ry")
        above = sort_kib - idle_kib
        return Row(figure, f"{fmt_kib(sort_kib)} (start-to-exit {fmt_kib(idle_kib)}, +{fmt_kib(above)})",
                   f"{fmt_kib(fixture.stat().st_size // 1024)} (file size)", "-", goal,
                   "yes" if above <= 4096 and rc == 0 else "no")

    def rows(self):
        self.load_benchmarks()
        top = self.levels[0] if self.levels else None
        # The rows measured again at every other level the processor has.
        lower = self.levels[1:]
        steps = [
            lambda: self.row_reader("BM_count_records/master", "random.arc", "count_records, 32,767 lines"),
            lambda: self.row_reader("BM_read_record_line_pass/master", "random.arc",
                                    "next_record_line pass (a view of each line), 32,767 lines"),
            lambda: self.row_reader("BM_read_record_line_pass/big", "big.arc",
                                    "next_record_line pass (a view of each line), 100 MB file"),
            lambda: self.row_reader("BM_read_record_line_pass/big_text", "big.arc",
                                    "end_of_file and read_record_line pass (a new text each line), 100 MB file",
                                    goal=None),
            lambda: self.row_reader("BM_count_records/long", "long.arc",
                                    "count_records, 32,000 long records (105 MiB)", goal=0.8),
            self.row_reader_memory,
            self.row_search,
            lambda: self.row_in_process("BM_search_scan", "search scan, length 6 and a letter, 32,767 records"),
            self.row_search_long,
            *[lambda level=level: self.row_search_long(level) for level in lower],
            self.row_listing,
            lambda: self.row_listing("long.arc", "32,000 long records (105 MiB)", 1.0),
            *[lambda level=level: self.row_listing("long.arc", "32,000 long records (105 MiB)", 1.0, level)
              for level in lower],
            lambda: self.row_in_process("BM_list_page", "listing: count and first page, 32,767 records"),
            lambda: self.row_in_process("BM_add_password", "add one password: count, duplicate scan, append, "
                                        "32,766 records"),
            lambda: self.row_sort_phase("random", "32,767 random records", 2),
            lambda: self.row_sort_phase("batches", "32,767 records as appended sorted batches of 256", 6),
            lambda: self.row_whole_sort("random.arc", "32,767 random records", 2),
            lambda: self.row_whole_sort("batches.arc", "32,767 records as appended sorted batches of 256", 1.2),
            *[step for level in lower for step in (
                lambda level=level: self.row_whole_sort("random.arc", "32,767 random records", 1.2, level),
                lambda level=level: self.row_whole_sort(
                    "batches.arc", "32,767 records as appended sorted batches of 256",
                    1.2 if level in ("avx512", "avx2") else 2.0, level))],
            lambda: self.row_whole_sort("small.arc", "1,000 random records", 1.0, synced=True),
            *[lambda level=level: self.row_whole_sort("small.arc", "1,000 random records", 1.0, level, synced=True)
              for level in lower],
            self.row_clean,
            lambda: self.row_clean("small_clean.arc", "1,000 records", 1.0, synced=True),
            *[lambda level=level: self.row_clean("small_clean.arc", "1,000 records", 1.0, level, synced=True)
              for level in lower],
            self.row_add,
            lambda: self.row_add("long.arc", "32,000 long records (105 MiB)"),
            *[lambda level=level: self.row_add("long.arc", "32,000 long records (105 MiB)", level) for level in lower],
            self.row_start_up,
            *[lambda level=level: self.row_start_up(level) for level in lower],
            self.row_menu_answer,
            self.row_terminal_bytes,
            self.row_memory,
        ]
        del top
        out = []
        for step in steps:
            row = step()
            print(f"  {row.figure}: {row.ours} vs {row.anchor} -> {row.ratio} ({row.met})", flush=True)
            out.append(row)
        return out

    def cleanup(self):
        shutil.rmtree(self.work, ignore_errors=True)
        shutil.rmtree(self.outputs, ignore_errors=True)


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{cpu}, {os.cpu_count()} cores, Linux {platform.release()}"


def commit():
    try:
        return subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def table(rows, rounds, runs, repetitions, levels):
    lines = [
        f"Measured {datetime.date.today().isoformat()} on {machine()}, commit {commit()}; kernel levels "
        f"{', '.join(levels) or 'none'}.",
        f"Whole processes: hyperfine, {rounds} rounds of {runs} runs each side ({4 * runs} for start-up), order "
        "alternating; each time is the median of all runs, the ratio the ratio of the medians, and the spread "
        "in brackets the lowest and highest ratio of one round. What a process writes to its standard output "
        "goes to a file in memory while it is timed (never to /dev/null, where GNU grep stops at its first "
        "match, nor to a disk, where ext4 writes back a truncated file as it is closed), the files it works "
        "on are on the disk; one run of each side is "
        "checked first (the same count, the same file, every page). Rows that name a kernel level ran with "
        "CORVAMEL_KERNEL set to it (the others at the processor's own, the first of the levels named); "
        "the small-file rows set the program beside a shell that syncs as it does, and the unsynced tool "
        f"beside that. In process: Google Benchmark, {repetitions} repetitions, ours and the anchor "
        "timed in turn in the same iterations; the median repetition, and the lowest and highest. A goal met "
        "by the median but not by the whole spread is not counted as met.",
        "Reproduce with `make bench` (or `bash bench/compare.sh build-bench`).",
        "",
        "| figure | ours | anchor | ratio (spread) | goal | met? |",
        "|---|---|---|---|---|---|",
    ]
    for r in rows:
        ours = r.ours + (f" ({r.note})" if r.note and r.met not in ("not measured", "WRONG") else "")
        met = r.met if r.met not in ("not measured", "WRONG") else f"{r.met}: {r.note}"
        lines.append(f"| {r.figure} | {ours} | {r.anchor} | {r.ratio} | {r.goal} | {met} |")
    held = [r for r in rows if r.met not in ("yes", "-")]
    if held:
        lines += ["", "Goals not clearly met:", ""]
        for r in held:
            why = KNOWN_LIMITS.get(r.figure) or KNOWN_LIMITS.get(plain_figure(r.figure), "not analysed yet")
            lines.append(f"- {r.figure} ({r.met}): {why}.")
    return "\n".join(lines) + "\n"


def write_readme(text):
    readme = ROOT / "README.md"
    content = readme.read_text()
    if BEGIN not in content or END not in content:
        print("README.md has no performance markers; not written", file=sys.stderr)
        return
    head, rest = content.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    readme.write_text(head + BEGIN + "\n" + text + END + tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="the corvamel binary (a Release build)")
    parser.add_argument("--tools", required=True, help="the folder of corvamel_run_in")
    parser.add_argument("--fixtures", default=str(ROOT / "bench" / "fixtures"))
    parser.add_argument("--bench-json", help="Google Benchmark results (--benchmark_out)")
    parser.add_argument("--level-json", action="append", metavar="LEVEL=FILE",
                        help="Google Benchmark results of the benchmarks that depend on the kernel level, run "
                             "with CORVAMEL_KERNEL=LEVEL")
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("ROUNDS", 8)))
    parser.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", 10)))
    parser.add_argument("--repetitions", type=int, default=int(os.environ.get("BENCH_REPETITIONS", 7)))
    parser.add_argument("--no-readme", action="store_true")
    args = parser.parse_args()

    bench = Bench(args)
    try:
        rows = bench.rows()
    finally:
        bench.cleanup()
    text = table(rows, args.rounds, args.runs, args.repetitions, bench.levels)
    print()
    print(text)
    if not args.no_readme:
        write_readme(text)
    return 1 if any(r.met == "WRONG" for r in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
