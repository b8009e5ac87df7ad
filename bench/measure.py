#!/usr/bin/env python3
"""Times patio and journals on the inputs that bench/run generated.

    measure.py inputs MODE          the inputs MODE reads, one
                                    "program shape size path" line each
    measure.py full | quick         the whole table (full: into the
                                    section of bench/RESULTS.md for the
                                    kernels patio runs, and
                                    bench/scaling.png)
    measure.py start                only the start's row
    measure.py versus BIN REV       this tree's programs against those in BIN,
                                    built from the commit REV
    measure.py arm64 NEON PORTABLE  the arm64 programs in NEON and PORTABLE
                                    under qemu-aarch64, into
                                    bench/RESULTS-arm64.md

Every time but the start's is the median of interleaved rounds: each round
runs every command of a row in turn, so that the commands meet the same
moments of a machine whose speed drifts, and a first round that is not
counted reads each input into the page cache. The start's row is timed by
hyperfine, which takes off the shell's own start.
"""

import argparse
import contextlib
import datetime
import io
import json
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import NamedTuple

# Every path from the project's root, wherever the script is run from.
ROOT = Path(__file__).resolve().parent.parent
BIN = ROOT / "build/bin"
DATA = ROOT / "build/bench-inputs"
MB = 1000 * 1000

PATIO_SHAPES = ["random-0.5", "random-0.1", "random-0.9", "random-0.02", "random-0.98", "all-x", "periodic",
                "matching", "drift", "blocks-4096", "blocks-32768", "runs-2000", "self-similar", "segments", "near",
                "near-swapped"]
JOURNALS_SHAPES = ["random-2", "random-256", "runs-4", "runs-64", "runs-4096", "repeated"]
LARGEST_N = 2**31 - 1
# The shapes that versus times at the largest n: the fastest and the slowest.
VERSUS_LARGEST = ["random-0.5", "self-similar"]


@dataclass(frozen=True)
class Scale:
    """The sizes of a mode."""
    journals_bytes: int
    big_n: int
    largest_n: int


SCALES = {"full": Scale(1000 * MB, 100 * MB, LARGEST_N), "quick": Scale(100 * MB, 10 * MB, 100 * MB)}


def input_path(program, shape, size):
    return DATA / f"{program}-{shape}-{size}"


def inputs(mode):
    """The (program, shape, size) of every input that `mode` reads."""
    if mode == "start":
        return [("patio", "random-0.5", 10**4), ("journals", "random-2", 10**4)]
    if mode == "versus":
        return [(r.program, r.shape, r.size) for r in versus_rows()]
    if mode == "arm64":
        return [(r.program, r.shape, r.size) for r in arm64_rows("", "")]
    scale = SCALES[mode]
    wanted = inputs("start") + [("patio", "random-0.5", n) for n in (10**4, 10**5)]
    for n in (10**6, 10**7, scale.big_n, scale.largest_n):
        wanted += [("patio", s, n) for s in PATIO_SHAPES]
    if mode == "full":
        wanted.append(("patio", "random-0.5", 5 * scale.big_n))
    wanted += [("journals", "random-2", scale.journals_bytes // d) for d in (100, 10)]
    wanted += [("journals", s, scale.journals_bytes) for s in JOURNALS_SHAPES]
    return list(dict.fromkeys(wanted))


def need(program, shape, size):
    """The path of an input, which bench/run has generated."""
    path = input_path(program, shape, size)
    if not path.is_file() or path.stat().st_size == 0:
        sys.exit(f"bench: {path} was not generated")
    return path


# ---- running and timing ----------------------------------------------------

@dataclass
class Run:
    seconds: float
    out: str
    mb: float | None  # peak resident memory, where it was asked for


def run(command, path, keep_output=False, memory=False):
    """Runs `command` (a list of words) with `path` on stdin, once, timed
    from its start to its end; stdout goes to /dev/null unless it is kept.
    A child started from this process counts this process's memory as its
    own, so its peak is taken by /usr/bin/time, whose own is small."""
    with tempfile.NamedTemporaryFile() as peak, open(path, "rb") as stdin, tempfile.TemporaryFile() as captured, \
            open(os.devnull, "wb") as null:
        words = ["/usr/bin/time", "-f", "%M", "-o", peak.name, *command] if memory else command
        stdout = captured if keep_output else null
        actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1)]
        start = time.perf_counter()
        pid = os.posix_spawnp(words[0], words, os.environ, file_actions=actions)
        _, status, _ = os.wait4(pid, 0)
        seconds = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"bench: {' '.join(command)} < {path} failed ({os.waitstatus_to_exitcode(status)})")
        captured.seek(0)
        mb = int(Path(peak.name).read_text().split()[-1]) / 1024 if memory else None
        return Run(seconds, captured.read().decode().strip(), mb)


def peak(command, path):
    """The peak resident memory of one run, in MB."""
    return run(command, path, memory=True).mb


def rounds(count, runs):
    """Times each (command, path) of `runs` in turn, `count` rounds after an
    uncounted one; the median time of each, in order."""
    times = [[] for _ in runs]
    for r in range(count + 1):
        for k, (command, path) in enumerate(runs):
            seconds = run(command, path).seconds
            if r > 0:
                times[k].append(seconds)
    return [median(t) for t in times]


def median(values):
    """The middle value, or the mean of the two middle ones: a few runs
    slowed by others on a shared machine move it less than they move the
    mean."""
    return statistics.median(values)


def ratio(a, b, form):
    """b / a, or "-" where either was not measured."""
    return "-" if a is None or b is None else form % (b / a)


def seconds(s):
    return "-" if s is None else "%.4f" % s


def same(path, *commands):
    """Every command must print the same count on `path`; returns it."""
    counts = [run(c, path, keep_output=True).out for c in commands]
    for command, count in zip(commands[1:], counts[1:]):
        if count != counts[0]:
            sys.exit(f"bench: {' '.join(commands[0])} printed {counts[0]}, {' '.join(command)} printed {count} on {path}")
    return counts[0]


def kernels(program):
    """The kernels a program runs on this processor, from its --version."""
    lines = subprocess.run([str(program), "--version"], capture_output=True, text=True, check=True).stdout.splitlines()
    return lines[1].removeprefix("kernels: ")


# ---- the tables --------------------------------------------------------------

def table(header, align):
    print("| " + " | ".join(header) + " |")
    print("| " + " | ".join(align) + " |")


def row(*cells):
    print("| " + " | ".join(str(c) for c in cells) + " |")


def start():
    """Both programs on a short input against an empty C program linked
    statically, the least any program can take. The three run from copies: a
    file the linker has just written starts slower than a copy of it, which
    is cached as an installed one would be. Each round is one hyperfine run
    of the three, back to back, so that they share its measure of the
    shell's own start, which it takes off; the medians of nine rounds'
    medians are compared, as a slow spell of the machine can take a round."""
    f = need("patio", "random-0.5", 10**4)
    j = need("journals", "random-2", 10**4)
    with tempfile.TemporaryDirectory() as copies:
        programs = []
        for name in ("empty_static", "patio", "journals"):
            copy = Path(copies) / name
            copy.write_bytes((BIN / name).read_bytes())
            copy.chmod(0o755)
            programs.append(copy)
        commands = [f"{programs[0]} < {f} > /dev/null", f"{programs[1]} < {f} > /dev/null",
                    f"{programs[2]} < {j} > /dev/null"]
        medians = [[], [], []]
        for _ in range(9):
            export = Path(copies) / "round.json"
            subprocess.run(["hyperfine", "--style", "none", "--warmup", "3", "--runs", "100", "--export-json",
                            str(export), *commands], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for k, result in enumerate(json.loads(export.read_text())["results"]):
                medians[k].append(result["median"])
    empty, patio, journals = (median(m) for m in medians)
    print("### start\n")
    table(["program", "input", "ms", "vs empty static C program"], ["---", "---", "---:", "---:"])
    row("empty C program, linked statically", "patio's", "%.3f" % (empty * 1000), "1.00x")
    row("patio", "random-0.5, n=10^4", "%.3f" % (patio * 1000), ratio(empty, patio, "%.2fx"))
    row("journals", "random-2, 10^4 bytes", "%.3f" % (journals * 1000), ratio(empty, journals, "%.2fx"))
    print()


def patio_row(name, n, s, base, half, cat, mb, base_mb):
    """One patio row: its time against the baseline's, random-0.5's at the
    same n and cat's on a row as long."""
    row(name, n, seconds(s), seconds(base), ratio(s, base, "%.0fx"), ratio(half, s, "%.2fx"), ratio(cat, s, "%.2fx"),
        "%.1f" % mb, "-" if base_mb is None else "%.1f" % base_mb)


def patio_table(scale, points):
    patio, baseline = [str(BIN / "patio")], [str(BIN / "patio_baseline")]
    print("### patio\n")
    table(["input", "n", "patio s", "baseline s", "speed-up", "vs random-0.5", "vs cat", "patio MB", "baseline MB"],
          ["---"] + ["---:"] * 8)

    # random-0.5 at the small sizes, for the scaling
    for n, label in ((10**4, "n=10^4"), (10**5, "n=10^5")):
        f = need("patio", "random-0.5", n)
        same(f, patio, baseline)
        s, base = rounds(10, [(patio, f), (baseline, f)])
        points.append((n, s, base))
        patio_row("patio random-0.5", label, s, base, s, None, peak(patio, f), peak(baseline, f))

    # every shape at 10^6 and 10^7; the baseline's n * sqrt(n) takes a
    # minute at 10^7, so it runs once there, which also checks the count.
    # patio's times are medians of rounds that run every shape in turn, so
    # that the shapes compare fairly; cat reads the random-0.5 row, as long
    # as every other, in the same rounds.
    for n, label in ((10**6, "n=10^6"), (10**7, "n=10^7")):
        files = [need("patio", shape, n) for shape in PATIO_SHAPES]
        base_runs = []
        for f in files:
            if n == 10**6:
                same(f, patio, baseline)
                base_runs.append((rounds(3, [(baseline, f)])[0], peak(baseline, f)))
            else:
                once = run(baseline, f, keep_output=True, memory=True)
                if (count := same(f, patio)) != once.out:
                    sys.exit(f"bench: patio printed {count}, patio_baseline printed {once.out} on {f}")
                base_runs.append((once.seconds, once.mb))
        timed = rounds(21, [(patio, f) for f in files] + [(["cat"], files[0])])
        half, cat = timed[0], timed[-1]
        points.append((n, half, base_runs[0][0]))
        for shape, f, s, (base, base_mb) in zip(PATIO_SHAPES, files, timed, base_runs):
            patio_row(f"patio {shape}", label, s, base, half, cat if n > 10**6 else None, peak(patio, f), base_mb)

    # patio alone where the baseline would take hours: every shape at
    # big_n, beside cat, in rounds
    files = [need("patio", shape, scale.big_n) for shape in PATIO_SHAPES]
    timed = rounds(7, [(patio, f) for f in files] + [(["cat"], files[0])])
    half, cat = timed[0], timed[-1]
    points.append((scale.big_n, half, None))
    for shape, f, s in zip(PATIO_SHAPES, files, timed):
        patio_row(f"patio {shape}", f"n={scale.big_n}", s, None, half, cat, peak(patio, f), None)
    if scale is SCALES["full"]:
        f = need("patio", "random-0.5", 5 * scale.big_n)
        s, cat = rounds(5, [(patio, f), (["cat"], f)])
        patio_row("patio random-0.5", f"n={5 * scale.big_n}", s, None, None, cat, peak(patio, f), None)

    # every shape at the largest n, three rounds each beside random-0.5 and
    # cat on random-0.5's row, so that each ratio compares runs side by
    # side. All the largest rows do not fit the page cache at once, but two
    # of them do; the uncounted round reads both in.
    half_row = need("patio", "random-0.5", scale.largest_n)
    for shape in PATIO_SHAPES:
        f = need("patio", shape, scale.largest_n)
        once = run(patio, f, keep_output=True, memory=True)
        if f == half_row:
            s, cat = rounds(3, [(patio, f), (["cat"], f)])
            half = s
        else:
            s, half, cat = rounds(3, [(patio, f), (patio, half_row), (["cat"], half_row)])
        patio_row(f"patio {shape}, count {once.out}", f"n={scale.largest_n}", s, None, half, cat, once.mb, None)
    print()


def journals_table(scale, points):
    journals, baseline = [str(BIN / "journals")], [str(BIN / "journals_baseline")]
    print("### journals\n")
    table(["input", "size", "journals s", "baseline s", "speed-up", "wc -l s", "vs wc -l", "cat s", "vs cat",
           "journals MB", "baseline MB"], ["---"] + ["---:"] * 10)

    def journals_row(shape, size, s, base, wc, cat, mb, base_mb):
        row(f"journals {shape}", f"{size // MB} MB", seconds(s), seconds(base), ratio(s, base, "%.0fx"), seconds(wc),
            ratio(wc, s, "%.2fx"), seconds(cat), ratio(cat, s, "%.2fx"), "%.1f" % mb, "%.1f" % base_mb)

    # random-2 at the smaller sizes, for the scaling
    for size in (scale.journals_bytes // 100, scale.journals_bytes // 10):
        f = need("journals", "random-2", size)
        same(f, journals, baseline)
        s, base, wc, cat = rounds(10, [(journals, f), (baseline, f), (["wc", "-l"], f), (["cat"], f)])
        points.append((size // MB, s, wc, cat))
        journals_row("random-2", size, s, base, wc, cat, peak(journals, f), peak(baseline, f))
    # one large token of each shape, against the baseline, run once as it
    # is slow, and against wc -l and cat
    for shape in JOURNALS_SHAPES:
        f = need("journals", shape, scale.journals_bytes)
        once = run(baseline, f, keep_output=True, memory=True)
        if (count := same(f, journals)) != once.out:
            sys.exit(f"bench: journals printed {count}, journals_baseline printed {once.out} on {f}")
        s, wc, cat = rounds(10, [(journals, f), (["wc", "-l"], f), (["cat"], f)])
        if shape == "random-2":
            points.append((scale.journals_bytes // MB, s, wc, cat))
        journals_row(shape, scale.journals_bytes, s, once.seconds, wc, cat, peak(journals, f), once.mb)


def draw(patio_points, journals_points, picture):
    """The scaling picture, by gnuplot from one points file a program; "-"
    marks a program that was not run."""
    with tempfile.NamedTemporaryFile("w") as p, tempfile.NamedTemporaryFile("w") as j:
        for points, file in ((patio_points, p), (journals_points, j)):
            file.writelines(" ".join("-" if v is None else str(v) for v in point) + "\n" for point in points)
            file.flush()
        subprocess.run(["gnuplot", "-e", f"patio='{p.name}'; journals='{j.name}'; out='{picture}'",
                        str(ROOT / "bench/scaling.gp")], check=True)
    print(f"picture: {picture}")


def machine():
    model = next((line.split(":", 1)[1].strip() for line in Path("/proc/cpuinfo").read_text().splitlines()
                  if line.startswith("model name")), platform.machine())
    memory = next(int(line.split()[1]) for line in Path("/proc/meminfo").read_text().splitlines()
                  if line.startswith("MemTotal"))
    return f"{model}, {os.cpu_count()} cores, {memory / 1048576:.0f} GiB, {platform.system()} {platform.release()}"


def first_line(command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout.splitlines()[0]


def whole(mode):
    """The full or quick run: the start, patio, journals and the picture; a
    full run also rewrites bench/RESULTS.md."""
    scale = SCALES[mode]
    patio_points, journals_points = [], []
    with teed() as tables:
        start()
        patio_table(scale, patio_points)
        journals_table(scale, journals_points)
    if mode == "full":
        write_results(tables.getvalue())
    draw(patio_points, journals_points, ROOT / ("bench/scaling.png" if mode == "full" else "build/bench-scaling.png"))


class Tee:
    """Writes to both streams."""

    def __init__(self, *streams):
        self.streams = streams

    def write(self, text):
        for stream in self.streams:
            stream.write(text)

    def flush(self):
        for stream in self.streams:
            stream.flush()


@contextlib.contextmanager
def teed():
    """Prints as usual and keeps a copy: the tables show as they are
    measured, and go to a file once complete."""
    copy = io.StringIO()
    with contextlib.redirect_stdout(Tee(sys.stdout, copy)):
        yield copy


RESULTS = ROOT / "bench/RESULTS.md"

RESULTS_INTRO = """# Benchmark results

One section for each x86-64 kernel set that patio ran, each the last full
run of `bench/run` with it: on a processor whose best set it is, or on a
larger one with the sets capped there (`PATIO_HIGHEST_SET=avx2 bench/run`).
A run rewrites its own set's section and keeps the others, so the sections
may come from different machines, days and trees; each says which.

- times are medians of interleaved rounds, each timed from the program's start to its end: 21 rounds at 10^6 and 10^7, 7 at 10^8, 5 at 5·10^8, 3 at the largest n, 10 for the small rows and journals, after one uncounted round; the start's are hyperfine's, the median of nine rounds' medians
- the slow baselines ran once, which also checks the count; at the largest n each shape runs beside random-0.5 and cat on random-0.5's row
- memory is the peak resident set of the runs
- speed-up is baseline time / program time; vs random-0.5 is the shape's time / random-0.5's at the same n
- vs wc -l and vs cat are the program's time / the time of `wc -l` or `cat > /dev/null` on the same file (patio: on its random-0.5 row of the same n); the start's ratio is the program's time / an empty C program's, linked statically

"""


def result_sections(text):
    """The sections of a results file, each from its "## " heading on."""
    parts = ("\n" + text).split("\n## ")[1:]
    return ["## " + part.rstrip("\n") + "\n" for part in parts]


def write_results(tables):
    """Puts this run's section into bench/RESULTS.md, in place of the last
    one of the same kernel set, or after the others."""
    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    heading = f"## {kernels(BIN / 'patio')}"
    commit = subprocess.run(["git", "-C", str(ROOT), "describe", "--always", "--dirty"], capture_output=True,
                            text=True).stdout.strip() or "unknown"
    section = f"""{heading}

The last full run of `bench/run` with these kernels, on {today}, of the tree at {commit}:

- machine: {machine()}
- the kernels it ran: patio {kernels(BIN / "patio")}; journals {kernels(BIN / "journals")}
- compiler: {first_line(["c++", "--version"])}; {first_line(["hyperfine", "--version"])}

{tables.rstrip()}
"""
    sections = result_sections(RESULTS.read_text()) if RESULTS.exists() else []
    if any(s.startswith(heading + "\n") for s in sections):
        sections = [section if s.startswith(heading + "\n") else s for s in sections]
    else:
        sections.append(section)
    RESULTS.write_text(RESULTS_INTRO + "\n".join(sections))


class VersusRow(NamedTuple):
    program: str
    shape: str
    size: int
    label: str
    rounds: int


def versus_rows():
    """The rows of versus."""
    rows = [VersusRow("patio", s, n, label, 21) for n, label in ((10**7, "n=10^7"), (10**8, "n=10^8"))
            for s in PATIO_SHAPES]
    rows += [VersusRow("patio", s, LARGEST_N, f"n={LARGEST_N}", 21) for s in VERSUS_LARGEST]
    rows += [VersusRow("journals", s, 1000 * MB, "1000 MB", 11) for s in ("random-2", "runs-4")]
    rows += [VersusRow("patio", "random-0.5", 10**4, "start, n=10^4", 201),
             VersusRow("journals", "random-2", 10**4, "start, 10^4 bytes", 201)]
    return rows


def versus(other, short):
    """This tree's programs against those of another commit, in
    interleaved rounds: every patio shape at 10^7 and 10^8, random-0.5 and
    self-similar at the largest n, journals at 1 GB, and the start."""
    ours, theirs = BIN, Path(other)
    print(f"### this tree against {short}, medians of interleaved rounds\n")
    table(["input", "size", "rounds", f"{short} s", "this tree s", f"this / {short}"],
          ["---", "---:", "---:", "---:", "---:", "---:"])
    for r in versus_rows():
        f = need(r.program, r.shape, r.size)
        old, new = [str(theirs / r.program)], [str(ours / r.program)]
        same(f, old, new)
        a, b = rounds(r.rounds, [(old, f), (new, f)])
        row(f"{r.program} {r.shape}", r.label, r.rounds, seconds(a), seconds(b), ratio(a, b, "%.3fx"))


class Arm64Row(NamedTuple):
    program: str
    shape: str
    size: int
    label: str
    other: str    # the program it is timed against
    against: str  # what that program is
    rounds: int
    form: str     # of the ratio


def arm64_rows(neon, portable):
    """The rows of arm64."""
    return [Arm64Row("patio", "random-0.5", 3 * 10**6, "n=3*10^6", f"{neon}/patio_baseline", "baseline", 3, "%.0fx"),
            Arm64Row("patio", "random-0.5", 10**7, "n=10^7", f"{portable}/patio", "portable kernels", 15, "%.2fx"),
            Arm64Row("journals", "random-2", 100 * MB, "100 MB", f"{portable}/journals", "portable kernels", 15,
                     "%.2fx")]


def arm64(neon, portable):
    """The arm64 programs under qemu-aarch64, against their baseline and
    against the portable kernels. Emulated time is not arm64 time: these
    ratios only compare programs run the same way."""
    qemu = ["qemu-aarch64", "-L", "/usr/aarch64-linux-gnu"]
    with teed() as tables:
        print("### arm64 under qemu-aarch64, medians of interleaved rounds\n")
        table(["input", "size", "arm64 kernels s", "against", "its time s", "ratio"],
              ["---", "---:", "---:", "---", "---:", "---:"])
        for r in arm64_rows(neon, portable):
            f = need(r.program, r.shape, r.size)
            ours, theirs = qemu + [f"{neon}/{r.program}"], qemu + [r.other]
            same(f, ours, theirs)
            a, b = rounds(r.rounds, [(ours, f), (theirs, f)])
            row(f"{r.program} {r.shape}", r.label, seconds(a), r.against, seconds(b), ratio(a, b, r.form))
    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    model = machine().split(",")[0]
    (ROOT / "bench/RESULTS-arm64.md").write_text(f"""# Benchmark results: arm64 under emulation

The last run of `bench/run arm64`, on {today}, on the machine of RESULTS.md:
{model}, {first_line(["qemu-aarch64", "--version"])}.
Emulated time is not arm64 time: these ratios only compare programs run the same way.
The emulator's start is in every time.
A ratio is the other program's time over the arm64 kernels' time.

{tables.getvalue()}""")


def main(argv):
    parser = argparse.ArgumentParser(prog="measure.py", description=__doc__.split("\n\n")[0])
    modes = parser.add_subparsers(dest="mode", required=True)
    listing = modes.add_parser("inputs", help="the inputs MODE reads, one 'program shape size path' line each")
    listing.add_argument("of", choices=["full", "quick", "start", "versus", "arm64"], metavar="MODE")
    for name, what in (("full", "the whole table, into bench/RESULTS.md and bench/scaling.png"),
                       ("quick", "smaller inputs, for a fast look"), ("start", "only the start's row")):
        modes.add_parser(name, help=what)
    against = modes.add_parser("versus", help="this tree's programs against those in BIN, built from the commit REV")
    against.add_argument("bin", metavar="BIN")
    against.add_argument("rev", metavar="REV")
    emulated = modes.add_parser("arm64", help="the arm64 programs in NEON and PORTABLE under qemu-aarch64")
    emulated.add_argument("neon", metavar="NEON")
    emulated.add_argument("portable", metavar="PORTABLE")
    args = parser.parse_args(argv)
    if args.mode == "inputs":
        for program, shape, size in inputs(args.of):
            print(program, shape, size, input_path(program, shape, size))
    elif args.mode in ("full", "quick"):
        whole(args.mode)
    elif args.mode == "start":
        start()
    elif args.mode == "versus":
        versus(args.bin, args.rev)
    else:
        arm64(args.neon, args.portable)


if __name__ == "__main__":
    main(sys.argv[1:])
