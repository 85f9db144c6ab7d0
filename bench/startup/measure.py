#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process figures, each side run in turn with the other from its start to its end:
the program's start-up to its first idle moment against a plain Qt program that builds the
same first window and against a bare Qt Widgets window; and the command-line check over Event
Notices far behind against the same file dated this year. Prints table rows for the medians of
wall time and peak memory (the kernel's count for the finished process) and exits 1 when a
figure is over its target."""

import argparse
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WINDOW_RATIO_TARGET = 1.1
MEMORY_MARGIN_TARGET_MIB = 4.0
CHECK_RATIO_TARGET = 1.2
NOTIFY_RATIO_TARGET = 1.2
# A thousand years in weeks; the check's files are weekly Event Notices.
WEEKS_IN_1000_YEARS = 1000 * 146097 // 400 // 7


class Side:
    """One command run in its own directory; `pristine`, when given, is copied over the data
    file before each run (untimed), since a check run saves what it moved."""

    def __init__(self, command, directory, pristine=None):
        self.command, self.directory, self.pristine = command, directory, pristine
        self.walls, self.peaks = [], []

    def run_once(self, keep):
        if self.pristine:
            shutil.copyfile(self.pristine, os.path.join(self.directory, "Quorvdat.Dat"))
        start = time.perf_counter()
        child = subprocess.Popen(self.command, cwd=self.directory, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Read standard error before waiting, so a chatty child cannot block on a full pipe.
        errors = child.stderr.read()
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.stderr.close()
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{self.command[0]} failed ({os.waitstatus_to_exitcode(status)}):\n"
                     + errors.decode(errors="replace"))
        if keep:
            self.walls.append(wall)
            self.peaks.append(usage.ru_maxrss / 1024.0)


def measure(sides, runs, warmups):
    """Medians of wall seconds and peak MiB for each side, runs interleaved."""
    for i in range(warmups + runs):
        # Forwards, then backwards: no side always runs on the heels of the same other.
        for side in sides if i % 2 == 0 else reversed(sides):
            side.run_once(keep=i >= warmups)
    median = statistics.median
    return [(median(s.walls), median(s.peaks)) for s in sides]


def row(what, figure, baseline, ratio, target, over):
    mark = " (over)" if over else ""
    return f"| {what} | {figure} | {baseline} | {ratio}{mark} | {target} |"


def time_row(what, wall, baseline, target):
    """Prints the row of a wall time against its baseline; true when over the target."""
    ratio = wall / baseline
    late = ratio > target
    print(row(what, f"{wall * 1e3:.1f} ms", f"{baseline * 1e3:.1f} ms", f"{ratio:.2f}", f"≤ {target:g}", late))
    return late


@contextlib.contextmanager
def private_session_bus(directory):
    """A session bus of its own for the runs inside, stopped by its process id."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            f"--address=unix:path={directory}/bus", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        address = bus.stdout.readline().strip()
        if not address:
            sys.exit("dbus-daemon did not start")
        saved = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        yield
    finally:
        bus.kill()
        bus.wait()
        if saved is None:
            os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)
        else:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = saved


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True, help="the program, built to end when idle")
    parser.add_argument("--window-baseline", required=True,
                        help="the plain Qt program that builds the same first window, the same way")
    parser.add_argument("--bare-baseline", required=True, help="the bare Qt window, the same way")
    parser.add_argument("--bus-baseline", required=True,
                        help="the bare Qt program that connects to the session bus and ends")
    parser.add_argument("--notifying-program", required=True, help="the program as installed")
    parser.add_argument("--write-data-file", required=True,
                        help="writes a data file of N reminders into the current directory")
    parser.add_argument("--runs", type=int, default=int(os.environ.get("QUORVEL_STARTUP_RUNS", 21)))
    parser.add_argument("--warmups", type=int, default=2)
    args = parser.parse_args()
    if args.runs < 15:
        parser.error("at least 15 runs")
    program, window, bare, writer, bus, notifying = map(os.path.abspath, (
        args.program, args.window_baseline, args.bare_baseline, args.write_data_file, args.bus_baseline,
        args.notifying_program))
    over = False
    what = f"{args.runs} runs each"

    for reminders in (1000, 0):
        with tempfile.TemporaryDirectory(prefix="quorvel-startup-") as directory:
            subprocess.run([writer, str(reminders)], cwd=directory, check=True)
            # The program writes out the window it shows, for the baseline to build the same.
            with tempfile.TemporaryDirectory() as d2, tempfile.TemporaryDirectory() as d3:
                layout = os.path.join(d2, "layout.json")
                subprocess.run([program], cwd=directory, check=True, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, QUORVEL_BENCH_LAYOUT=layout))
                sides = [Side([program], directory), Side([window, layout], d2), Side([bare], d3)]
                (wall, peak), (wall_w, peak_w), (wall_b, peak_b) = measure(sides, args.runs, args.warmups)
        checked = reminders == 1000
        ratio_w, ratio_b, margin = wall / wall_w, wall / wall_b, peak - peak_b
        late = checked and ratio_w > WINDOW_RATIO_TARGET
        heavy = checked and margin > MEMORY_MARGIN_TARGET_MIB
        over = over or late or heavy
        files = f"{reminders} reminders" if reminders else "an empty data file"
        print(row(f"start-up to the first idle moment, {files}, against the same first window, {what}",
                  f"{wall * 1e3:.1f} ms", f"{wall_w * 1e3:.1f} ms", f"{ratio_w:.2f}",
                  f"≤ {WINDOW_RATIO_TARGET:g}" if checked else "—", late))
        print(row(f"start-up to the first idle moment, {files}, against a bare window, {what}",
                  f"{wall * 1e3:.1f} ms", f"{wall_b * 1e3:.1f} ms", f"{ratio_b:.2f}", "—", False))
        print(row(f"peak memory at start-up, {files}, against a bare window, {what}",
                  f"{peak:.1f} MiB", f"{peak_b:.1f} MiB", f"+{margin:.1f} MiB",
                  f"≤ +{MEMORY_MARGIN_TARGET_MIB:g} MiB" if checked else "—", heavy))

    # The command-line check: every reminder caught up, none shown, the closing message box
    # answered at once; against the same file whose reminders are at most a year behind.
    with tempfile.TemporaryDirectory(prefix="quorvel-check-") as scratch:
        sides = []
        for weeks in (WEEKS_IN_1000_YEARS, 0):
            directory = os.path.join(scratch, str(weeks))
            os.mkdir(directory)
            subprocess.run([writer, "1000", str(weeks)], cwd=directory, check=True)
            pristine = os.path.join(scratch, f"{weeks}.Dat")
            shutil.copyfile(os.path.join(directory, "Quorvdat.Dat"), pristine)
            sides.append(Side([program, "C"], directory, pristine))
        (wall, peak), (wall_now, peak_now) = measure(sides, args.runs, args.warmups)
    over = time_row(f"`quorvel C`, 1000 weekly Event Notices 1000 years behind, none due, against the "
                    f"same file dated this year, {what}", wall, wall_now, CHECK_RATIO_TARGET) or over

    # --notify with 1000 weekly Event Notices the check would catch up past today: none due.
    with tempfile.TemporaryDirectory(prefix="quorvel-notify-") as scratch, private_session_bus(scratch):
        data = os.path.join(scratch, "data")
        os.mkdir(data)
        subprocess.run([writer, "1000", "0"], cwd=data, check=True)
        sides = [Side([notifying, "--notify"], data), Side([bus], scratch)]
        (wall, _), (wall_b, _) = measure(sides, args.runs, args.warmups)
    over = time_row(f"`quorvel --notify`, 1000 reminders, none due, against a bare Qt program that connects "
                    f"to the session bus, {what}", wall, wall_b, NOTIFY_RATIO_TARGET) or over
    sys.exit(1 if over else 0)


if __name__ == "__main__":
    main()
