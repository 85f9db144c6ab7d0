#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up of the program against a bare Qt Widgets program, each run as a whole process
from its start to its first idle moment, the two in turn. Prints table rows for the medians
of wall time and peak memory (the kernel's count for the finished process) and exits 1 when a
figure is over its target."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

WALL_RATIO_TARGET = 1.2
MEMORY_MARGIN_TARGET_MIB = 4.0


def run_once(command, directory):
    """Wall seconds and peak resident memory in MiB of one run."""
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=directory, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # Read standard error before waiting, so a chatty child cannot block on a full pipe.
    errors = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed ({os.waitstatus_to_exitcode(status)}):\n"
                 + errors.decode(errors="replace"))
    return wall, usage.ru_maxrss / 1024.0


def measure(program, baseline, directory, runs, warmups):
    walls = {program: [], baseline: []}
    peaks = {program: [], baseline: []}
    for i in range(warmups + runs):
        # A B, then B A: neither side always runs on the heels of the other.
        order = (program, baseline) if i % 2 == 0 else (baseline, program)
        for command in order:
            wall, peak = run_once([command], directory)
            if i >= warmups:
                walls[command].append(wall)
                peaks[command].append(peak)
    median = statistics.median
    return ((median(walls[program]), median(walls[baseline])),
            (median(peaks[program]), median(peaks[baseline])))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the program, built to end when idle")
    parser.add_argument("--baseline", required=True, help="the bare Qt program, the same way")
    parser.add_argument("--write-data-file", required=True,
                        help="writes a data file of N reminders into the current directory")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("QUORVEL_STARTUP_RUNS", 21)))
    parser.add_argument("--warmups", type=int, default=2)
    args = parser.parse_args()
    if args.runs < 15:
        parser.error("at least 15 runs")
    # The runs happen in a scratch directory.
    program, baseline, writer = map(os.path.abspath, (args.program, args.baseline, args.write_data_file))

    over = False
    for reminders, checked in ((1000, True), (0, False)):
        with tempfile.TemporaryDirectory(prefix="quorvel-startup-") as directory:
            subprocess.run([writer, str(reminders)], cwd=directory, check=True)
            (wall, wall_base), (peak, peak_base) = measure(
                program, baseline, directory, args.runs, args.warmups)
        ratio, margin = wall / wall_base, peak - peak_base
        wall_mark = peak_mark = ""
        if checked and ratio > WALL_RATIO_TARGET:
            over, wall_mark = True, " (over)"
        if checked and margin > MEMORY_MARGIN_TARGET_MIB:
            over, peak_mark = True, " (over)"
        what = f"{reminders} reminders, {args.runs} runs each"
        print(f"| start-up to the first idle moment, {what} | {wall * 1e3:.1f} ms | "
              f"{wall_base * 1e3:.1f} ms | {ratio:.2f}{wall_mark} | "
              f"{'≤ ' + format(WALL_RATIO_TARGET, 'g') if checked else '—'} |")
        print(f"| peak memory at start-up, {what} | {peak:.1f} MiB | {peak_base:.1f} MiB | "
              f"+{margin:.1f} MiB{peak_mark} | "
              f"{'≤ +' + format(MEMORY_MARGIN_TARGET_MIB, 'g') + ' MiB' if checked else '—'} |")
    sys.exit(1 if over else 0)


if __name__ == "__main__":
    main()
