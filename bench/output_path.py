#!/usr/bin/python3
"""What writing the output file costs: two builds of the program side by side.

Identification and the Excel table (one thread by default) run with their output going
to a file and to /dev/null, build A and build B interleaved (A, B, A, B, ...) after a
warm-up run of each; the figures are the medians of the wall times with the range
(min-max). The difference between the file and /dev/null is what the file path costs.
Each file run replaces the previous run's file, as a rerun would; A's and B's files are
compared byte for byte.

  bench/output_path.py --reads CLEAN.FA [--identified IDENTIFIED.FA] [--threads N]
                       [--repeats R] [--work DIR] A_NORVA B_NORVA

The Excel table reads --identified, or what identification wrote (made once in the work
directory). Files go to a fresh directory under $TMPDIR, or to --work DIR, which is kept.
"""

import argparse
import filecmp
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path


def timed(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t0


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("--reads", required=True, type=Path)
    p.add_argument("--identified", type=Path)
    p.add_argument("--threads", type=int, default=1)
    p.add_argument("--repeats", type=int, default=7)
    p.add_argument("--work", type=Path)
    args = p.parse_args(argv)
    work = args.work or Path(tempfile.mkdtemp(prefix="output-path-"))
    work.mkdir(parents=True, exist_ok=True)
    identified = args.identified
    if identified is None:
        identified = work / "identified.fa"
        if not identified.exists():
            subprocess.run([args.b, "identify", str(args.reads), "-o", str(identified),
                            "--quiet", "--threads", "1"], check=True)
    ops = [("identify", args.reads, "fa"), ("excel", identified, "txt")]
    builds = [("A", args.a), ("B", args.b)]
    times = {}
    for rnd in range(args.repeats + 1):
        for op, src, ext in ops:
            for where in ("file", "/dev/null"):
                for name, exe in builds:
                    out = work / f"{op}-{name}.{ext}" if where == "file" else "/dev/null"
                    t = timed([exe, op, str(src), "-o", str(out), "--quiet",
                               "--threads", str(args.threads)])
                    if rnd > 0:
                        times.setdefault((op, where, name), []).append(t)
            if not filecmp.cmp(work / f"{op}-A.{ext}", work / f"{op}-B.{ext}", shallow=False):
                sys.exit(f"{op}: A and B wrote different files")
    print(f"{args.repeats} rounds, {args.threads} thread(s); A = {args.a}, B = {args.b}")
    print(f"{'operation':10} {'output':10} {'A median (min-max)':>24} {'B median (min-max)':>24}")
    for op, _, _ in ops:
        for where in ("file", "/dev/null"):
            cells = []
            for name, _ in builds:
                v = times[(op, where, name)]
                cells.append(f"{statistics.median(v):.3f} ({min(v):.3f}-{max(v):.3f})")
            print(f"{op:10} {where:10} {cells[0]:>24} {cells[1]:>24}")
    print(f"files in {work}")


if __name__ == "__main__":
    main()
