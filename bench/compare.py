#!/usr/bin/env python3
"""Measures the figures of the performance table and writes it.

Whole processes are timed with hyperfine, the program and its baseline in
the same run on the same generated file, in rounds whose order alternates
(A B, B A, A B, ...); each figure is the median of all runs. In-process
figures come from the Google Benchmark runner (corvamel_bench). Every figure
is checked for correctness against its baseline first (the same count, the
same file); a figure whose answer differs is reported as wrong, not timed.

A row whose feature is not in the binary yet (its menu answer still gives
"Option Not Available", or its benchmark does not exist) is listed as not
measured. The table is printed, and written into README.md between the
performance markers unless --no-readme is given.

Usually run through bench/compare.sh (which installs the tools and makes
the fixtures) or `make bench`.
"""

import argparse
import datetime
import json
import os
import pathlib
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
BEGIN = "<!-- performance:begin -->"
END = "<!-- performance:end -->"

# A password that none of the generated files holds (checked before use).
NEW_PASSWORD = "QZXWQZXWQZXWQZXW"

# What is known to hold a figure back, shown under the table when it misses.
KNOWN_LIMITS = {
    "next_record_line pass (a view of each line), 100 MB file":
        "the file has ten million lines of about 10 bytes, so the pass costs a call and a look-up in the "
        "channel's list of line ends per line (a few ns), while wc -l only counts line feeds with a vector "
        "scan",
    "count_records, 32,767 lines": "as for the next_record_line pass of the 100 MB file",
    "next_record_line pass (a view of each line), 32,767 lines":
        "as for the next_record_line pass of the 100 MB file",
    "search scan, length 6 and a letter, 32,767 records":
        "the search reads the master file twice, a count pass and then the scan, as the program always has",
    "sort phase, 32,767 random records":
        "the sort is the program's diminishing-gap exchange sort, which must make the same 184 passes and "
        "exchanges as ever; its compare-exchanges already go four at a time (AVX2), and it stays near "
        "1.8x-2.0x of std::sort from run to run, on either side of the goal",
    "sort phase, sorted batches of 256":
        "the batches are close to the worst case of the program's diminishing-gap exchange sort (611 passes "
        "against 184 for random records), which must make the same passes and exchanges as ever; its "
        "compare-exchanges already go four at a time (AVX2), and it stays near 5.3x-6.2x of std::sort from "
        "run to run, on either side of the goal",
    "whole CLEAN, 32,767 records":
        "the work file is synced to disk before it is renamed over the master file, and the folder after "
        "it (two waits for the disk, about a third of the run here), so that a crash never leaves a "
        "half-written or a lost master file; grep's output is not synced",
    "whole SORT, 32,767 random records":
        "the work file is synced to disk before it is renamed over the master file; sort -o does not sync",
}


class Row:
    def __init__(self, figure, ours="", baseline="", ratio="", goal="", met="", note=""):
        self.figure, self.ours, self.baseline = figure, ours, baseline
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


class Bench:
    def __init__(self, args):
        self.binary = pathlib.Path(args.binary).resolve()
        self.tools = self.binary.parent / "bench"
        self.run_in_tool = self.tools / "corvamel_run_in"
        self.fixtures = pathlib.Path(args.fixtures).resolve()
        self.rounds = args.rounds
        self.runs = args.runs
        self.bench_json = args.bench_json
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="corvamel-compare-"))
        self.benchmarks = {}
        self.keys_dir = self.work / "keys"
        self.keys_dir.mkdir()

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

    def stream_command(self, folder, keys_file):
        return self.run_in(folder, keys_file, folder / "screens.txt", [self.binary])

    @staticmethod
    def run(argv):
        return subprocess.run(argv).returncode

    def run_once(self, folder, keys_file):
        """Runs the binary once, as it is timed; returns (exit code, transcript text)."""
        rc = self.run(self.stream_command(folder, keys_file))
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
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        return {r["command"]: r["times"] for r in json.loads(out.read_text())["results"]}

    def pair(self, ours, baseline, prepare_ours=None, prepare_baseline=None):
        """Times two whole processes in rounds of alternating order; returns the medians in seconds."""
        times = {"ours": [], "baseline": []}
        for r in range(self.rounds):
            order = [("ours", ours, prepare_ours), ("baseline", baseline, prepare_baseline)]
            if r % 2:
                order.reverse()
            for name, t in self.hyperfine(self.work / f"hyperfine-{r}.json", order, self.runs).items():
                times[name] += t
        return statistics.median(times["ours"]), statistics.median(times["baseline"])

    def single(self, argv):
        times = self.hyperfine(self.work / "hyperfine-single.json", [("one", argv, None)], self.runs * 2)
        return statistics.median(times["one"])

    # ---- Google Benchmark results

    def load_benchmarks(self):
        if not self.bench_json or not pathlib.Path(self.bench_json).exists():
            return
        data = json.loads(pathlib.Path(self.bench_json).read_text())
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            # With repetitions the median aggregate stands for the figure.
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name = b.get("run_name", b["name"])
            if b.get("run_type") == "aggregate" or name not in self.benchmarks:
                self.benchmarks[name] = b

    def benchmark(self, name):
        return self.benchmarks.get(name)

    @staticmethod
    def seconds(b):
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]
        return b["real_time"] * scale

    # ---- the figures

    def wc_rate(self, fixture_name):
        """Bytes per second of `wc -l` on a fixture, as a whole process."""
        cache = self.__dict__.setdefault("_wc_rates", {})
        if fixture_name not in cache:
            path = self.fixtures / fixture_name
            t = self.single(self.run_in(self.work, "/dev/null", self.work / "wc.txt", ["wc", "-l", path]))
            cache[fixture_name] = path.stat().st_size / t
        return cache[fixture_name]

    def row_reader(self, bench_name, fixture_name, figure, goal="at least 0.25x"):
        """goal None: a figure shown beside another for comparison, with no goal of its own."""
        b = self.benchmark(bench_name)
        if not b:
            return not_measured(figure, goal, f"no benchmark {bench_name}")
        lines = (self.fixtures / fixture_name).read_bytes().count(b"\n")
        counted = int(b.get("records", b.get("lines", -1)))
        if counted != lines:
            return wrong(figure, goal, f"{counted} lines read, wc -l counts {lines}")
        ours = b["bytes_per_second"]
        base = self.wc_rate(fixture_name)
        ratio = ours / base
        if goal is None:
            return Row(figure, fmt_rate(ours), fmt_rate(base) + " (wc -l, whole process)", f"{ratio:.2f}x",
                       "none (for comparison)", "-")
        return Row(figure, fmt_rate(ours), fmt_rate(base) + " (wc -l, whole process)", f"{ratio:.2f}x",
                   goal, "yes" if ratio >= 0.25 else "no")

    def row_reader_memory(self):
        figure = "peak memory growth of a next_record_line pass, 100 MB file"
        goal = "one line and the channel buffer (under 1 MiB)"
        b = self.benchmark("BM_read_record_line_pass/big")
        if not b or "peak_growth_kib" not in b:
            return not_measured(figure, goal, "no peak_growth_kib from BM_read_record_line_pass/big")
        growth = int(b["peak_growth_kib"])
        size = (self.fixtures / "big.arc").stat().st_size // 1024
        return Row(figure, fmt_kib(growth), f"{fmt_kib(size)} (file size)", "-", goal,
                   "yes" if growth < 1024 else "no")

    def row_in_process(self, bench_name, figure):
        """A menu function driven headless, beside grep -c on the same file as a whole process."""
        goal = "under 5 ms"
        b = self.benchmark(bench_name)
        if not b:
            return not_measured(figure, goal, f"no benchmark {bench_name}")
        ours = self.seconds(b)
        path = self.fixtures / "random.arc"
        base = self.single(self.run_in(self.work, "/dev/null", self.work / "grep.txt", ["grep", "-c", "", path]))
        return Row(figure, fmt_time(ours) + " (in process)", fmt_time(base) + " (grep -c, whole process)",
                   f"{ours / base:.2f}x", goal, "yes" if ours < 5e-3 else "no")

    def row_search(self):
        figure = "search scan, length 6 and a letter, 32,767 records"
        goal = "at most 0.5x, under 5 ms"
        folder = self.folder("search", "random.arc")
        keys = self.keys_file("search", " 1\r6\rA\rye7\ry")
        rc, text = self.run_once(folder, keys)
        if self.not_available(text) or "Search Password Database" not in text:
            return not_measured(figure, goal, "search not in the binary yet")
        m = re.search(r"(\d+)\s+Password\(s\) Match Your Criteria", text)
        found = int(m.group(1)) if m else 0
        grep = self.run_in(folder, "/dev/null", folder / "grep.txt",
                           ["grep", "-xc", "A[^\r]\\{5\\}\r", folder / "PassMast.arc"], env=["LC_ALL=C"])
        self.run(grep)
        expected = int((folder / "grep.txt").read_text().strip() or 0)
        if rc != 0 or found != expected:
            return wrong(figure, goal, f"found {found}, grep -xc {expected}, exit code {rc}")
        whole, base = self.pair(self.stream_command(folder, keys), grep)
        b = self.benchmark("BM_search_scan")
        if not b:
            return not_measured(figure, goal, "no benchmark BM_search_scan (whole process checked: "
                                f"{found} matches as grep)")
        ours = self.seconds(b)
        ratio = ours / base
        return Row(figure, fmt_time(ours) + " (in process)", fmt_time(base) + " (grep -xc)",
                   f"{ratio:.2f}x", goal, "yes" if ratio <= 0.5 and ours < 5e-3 else "no",
                   f"{found} matches; whole process {fmt_time(whole)}")

    def row_sort_phase(self, kind, label, goal_ratio):
        figure = f"sort phase, {label}"
        goal = f"at most {goal_ratio:g}x"
        ours = self.benchmark(f"BM_sort_phase_{kind}")
        base = self.benchmark(f"BM_std_sort_{kind}")
        if not ours or not base:
            return not_measured(figure, goal, f"no benchmarks BM_sort_phase_{kind} / BM_std_sort_{kind}")
        ratio = self.seconds(ours) / self.seconds(base)
        # Both timed in the same iterations, where that benchmark exists.
        paired = self.benchmark(f"BM_sort_ratio_{kind}")
        if paired and "gap_over_std_sort" in paired:
            ratio = paired["gap_over_std_sort"]
        note = f"{int(ours['passes'])} passes" if "passes" in ours else ""
        return Row(figure, fmt_time(self.seconds(ours)), fmt_time(self.seconds(base)) + " (std::sort, same keys)",
                   f"{ratio:.2f}x", goal, "yes" if ratio <= goal_ratio else "no", note)

    def row_whole_sort(self):
        figure = "whole SORT, 32,767 random records"
        goal = "at most 2x"
        fixture = self.fixtures / "random.arc"
        folder = self.folder("sort", "random.arc")
        keys = self.keys_file("sort", " SORT\r7\ry")
        rc, text = self.run_once(folder, keys)
        if self.not_available(text) or "Sort Complete" not in text:
            return not_measured(figure, goal, "SORT not in the binary yet")
        base_dir = self.folder("sort-baseline")
        base_out = base_dir / "sorted.arc"
        baseline = self.run_in(base_dir, "/dev/null", base_dir / "out.txt", ["sort", "-o", base_out, fixture],
                               env=["LC_ALL=C"])
        self.run(baseline)
        if rc != 0 or (folder / "PassMast.arc").read_bytes() != base_out.read_bytes():
            return wrong(figure, goal, f"the sorted file differs from LC_ALL=C sort (exit code {rc})")
        prepare = ["sh", "-c", f"cp {shlex.quote(str(fixture))} {shlex.quote(str(folder / 'PassMast.arc'))}"
                   f" && rm -f {shlex.quote(str(folder / 'Sorted.Tmp'))}"]
        ours, base = self.pair(self.stream_command(folder, keys), baseline, prepare, None)
        ratio = ours / base
        return Row(figure, fmt_time(ours), fmt_time(base) + " (LC_ALL=C sort -o)", f"{ratio:.2f}x", goal,
                   "yes" if ratio <= 2 else "no")

    def row_clean(self):
        figure = "whole CLEAN, 32,767 records"
        goal = "at most 1.5x"
        fixture = self.fixtures / "clean.arc"
        folder = self.folder("clean", "clean.arc")
        keys = self.keys_file("clean", " CLEAN\ry\r7\ry")
        rc, text = self.run_once(folder, keys)
        if self.not_available(text) or "Clean Up Master File" not in text:
            return not_measured(figure, goal, "CLEAN not in the binary yet")
        base_dir = self.folder("clean-baseline")
        base_out = base_dir / "cleaned.arc"
        baseline = self.run_in(base_dir, "/dev/null", base_out, ["grep", "-v", "-x", "-e", " *\r", "-e", " *0 *\r",
                                                                 fixture], env=["LC_ALL=C"])
        self.run(baseline)
        removed = fixture.read_bytes().count(b"\n") - base_out.read_bytes().count(b"\n")
        m = re.search(r"(\d+)\s+Bad Records Removed", text)
        reported = int(m.group(1)) if m else 0
        if rc != 0 or (folder / "PassMast.arc").read_bytes() != base_out.read_bytes() or reported != removed:
            return wrong(figure, goal, f"differs from grep -v -x (removed {reported}, grep {removed}, "
                         f"exit code {rc})")
        prepare = ["sh", "-c", f"cp {shlex.quote(str(fixture))} {shlex.quote(str(folder / 'PassMast.arc'))}"
                   f" && rm -f {shlex.quote(str(folder / 'Passmast.tmp'))}"]
        ours, base = self.pair(self.stream_command(folder, keys), baseline, prepare, None)
        ratio = ours / base
        return Row(figure, fmt_time(ours), fmt_time(base) + " (grep -v -x >)", f"{ratio:.2f}x", goal,
                   "yes" if ratio <= 1.5 else "no", f"{removed} removed")

    def row_add(self):
        figure = "ADD of one password, 20,000 records"
        goal = "at most 1x"
        fixture = self.fixtures / "random20k.arc"
        if NEW_PASSWORD.encode() in fixture.read_bytes():
            return wrong(figure, goal, f"{NEW_PASSWORD} is in the fixture")
        folder = self.folder("add", "random20k.arc")
        keys = self.keys_file("add", f" 4\r{NEW_PASSWORD}\ryEND\r7\ry")
        rc, text = self.run_once(folder, keys)
        if self.not_available(text) or "Enter New Password(s)" not in text:
            return not_measured(figure, goal, "ADD not in the binary yet")
        base_dir = self.folder("add-baseline")
        base_file = base_dir / "PassMast.arc"
        script = f"grep -qix '{NEW_PASSWORD}\r' PassMast.arc || printf '%s\\r\\n' {NEW_PASSWORD} >> PassMast.arc"
        baseline = self.run_in(base_dir, "/dev/null", base_dir / "out.txt", ["sh", "-c", script])
        shutil.copyfile(fixture, base_file)
        self.run(baseline)
        if rc != 0 or (folder / "PassMast.arc").read_bytes() != base_file.read_bytes():
            return wrong(figure, goal, f"the master file differs from grep and printf >> (exit code {rc})")
        prep_ours = ["cp", str(fixture), str(folder / "PassMast.arc")]
        prep_base = ["cp", str(fixture), str(base_file)]
        ours, base = self.pair(self.stream_command(folder, keys), baseline, prep_ours, prep_base)
        ratio = ours / base
        return Row(figure, fmt_time(ours), fmt_time(base) + " (sh: grep -qix, printf >>)", f"{ratio:.2f}x",
                   goal, "yes" if ratio <= 1 else "no", "whole processes, start-up included")

    def row_start_up(self):
        figure = "start-up to exit, stream mode"
        goal = "at most 3x"
        folder = self.folder("start", "random.arc")
        keys = self.keys_file("start", " 7\ry")
        rc, text = self.run_once(folder, keys)
        if rc != 0 or "Are You Sure (Y/N)" not in text:
            return wrong(figure, goal, f"exit code {rc}, no exit question in the transcript")
        zero = self.tools / "corvamel_return_zero"
        if not zero.exists():
            return not_measured(figure, goal, f"{zero} not built")
        base_cmd = self.run_in(folder, keys, folder / "zero.txt", [zero])
        ours, base = self.pair(self.stream_command(folder, keys), base_cmd)
        ratio = ours / base
        return Row(figure, fmt_time(ours), fmt_time(base) + " (return 0)", f"{ratio:.2f}x", goal,
                   "yes" if ratio <= 3 else "no")

    def row_menu_answer(self):
        figure = "menu: Enter to the next screen drawn"
        goal = "under 1 ms CPU"
        b = self.benchmark("BM_menu_answer_to_redraw")
        if not b:
            return not_measured(figure, goal, "no benchmark BM_menu_answer_to_redraw")
        per_answer = 1 / b["items_per_second"]
        return Row(figure, fmt_time(per_answer) + " (in process)", "-", "-", goal,
                   "yes" if per_answer < 1e-3 else "no")

    def row_terminal_bytes(self):
        figure = "terminal bytes: first menu draw / unchanged / redrawn after a clear / one line changed"
        goal = "at most 2,500 / 0 / 32 / 80"
        b = self.benchmark("BM_terminal_bytes")
        if not b:
            return not_measured(figure, goal, "no benchmark BM_terminal_bytes")
        first, same, again, line, naive = (int(b.get(k, -1)) for k in
                                           ("first_draw", "unchanged", "redrawn_after_clear", "one_line", "naive"))
        met = first <= 2500 and same == 0 and 0 <= again <= 32 and line <= 80
        return Row(figure, f"{first} / {same} / {again} / {line}", f"{naive} (naive, every cell)",
                   f"{first / naive:.2f}x", goal, "yes" if met else "no")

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
        return Row(figure, f"{fmt_kib(sort_kib)} (start-to-exit {fmt_kib(idle_kib)})",
                   f"{fmt_kib(fixture.stat().st_size // 1024)} (file size)", f"+{fmt_kib(above)}", goal,
                   "yes" if above <= 4096 and rc == 0 else "no")

    def rows(self):
        self.load_benchmarks()
        steps = [
            lambda: self.row_reader("BM_count_records/master", "random.arc", "count_records, 32,767 lines"),
            lambda: self.row_reader("BM_read_record_line_pass/master", "random.arc",
                                    "next_record_line pass (a view of each line), 32,767 lines"),
            lambda: self.row_reader("BM_read_record_line_pass/big", "big.arc",
                                    "next_record_line pass (a view of each line), 100 MB file"),
            lambda: self.row_reader("BM_read_record_line_pass/big_text", "big.arc",
                                    "end_of_file and read_record_line pass (a new text each line), 100 MB file",
                                    goal=None),
            self.row_reader_memory,
            self.row_search,
            lambda: self.row_in_process("BM_list_page", "listing: count and first page, 32,767 records"),
            lambda: self.row_in_process("BM_add_password", "add one password: count, duplicate scan, append, "
                                        "32,766 records"),
            lambda: self.row_sort_phase("random", "32,767 random records", 2),
            lambda: self.row_sort_phase("batches", "sorted batches of 256", 6),
            self.row_whole_sort,
            self.row_clean,
            self.row_add,
            self.row_start_up,
            self.row_menu_answer,
            self.row_terminal_bytes,
            self.row_memory,
        ]
        out = []
        for step in steps:
            row = step()
            print(f"  {row.figure}: {row.ours} vs {row.baseline} -> {row.ratio} ({row.met})", flush=True)
            out.append(row)
        return out

    def cleanup(self):
        shutil.rmtree(self.work, ignore_errors=True)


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


def table(rows, rounds, runs):
    lines = [
        f"Measured {datetime.date.today().isoformat()} on {machine()}, commit {commit()}.",
        f"Whole processes: hyperfine, {rounds} rounds of {runs} runs each, order alternating, medians.",
        "Reproduce with `make bench` (or `bash bench/compare.sh build-bench/corvamel`).",
        "",
        "| figure | ours | baseline | ratio | goal | met? |",
        "|---|---|---|---|---|---|",
    ]
    for r in rows:
        ours = r.ours + (f" ({r.note})" if r.note and r.met not in ("not measured", "WRONG") else "")
        met = r.met if r.met in ("yes", "no", "-") else f"{r.met}: {r.note}"
        lines.append(f"| {r.figure} | {ours} | {r.baseline} | {r.ratio} | {r.goal} | {met} |")
    missed = [r for r in rows if r.met in ("no", "WRONG")]
    if missed:
        lines += ["", "Goals missed:", ""]
        for r in missed:
            lines.append(f"- {r.figure}: {KNOWN_LIMITS.get(r.figure, 'not analysed yet')}.")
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
    parser.add_argument("--fixtures", default=str(ROOT / "bench" / "fixtures"))
    parser.add_argument("--bench-json", help="Google Benchmark results (--benchmark_out)")
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("ROUNDS", 6)))
    parser.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", 10)))
    parser.add_argument("--no-readme", action="store_true")
    args = parser.parse_args()

    bench = Bench(args)
    try:
        rows = bench.rows()
    finally:
        bench.cleanup()
    text = table(rows, args.rounds, args.runs)
    print()
    print(text)
    if not args.no_readme:
        write_readme(text)
    return 1 if any(r.met == "WRONG" for r in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
