#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks (Release) and prints, for each measured operation, its time beside the
# baseline measured in the same run and their ratio against its target.
#
# Naming rule, so that any benchmark joins the table: the operation is BM_<Name> (any
# arguments after a "/"), its baseline BM_<Name>_Baseline with the same arguments, and the
# operation sets state.counters["TargetRatio"] to the highest ratio it may reach. One that
# reports state.counters["PeakMiB"] (a process's peak memory) joins a second table, against
# state.counters["TargetPeakMiB"]. Every
# benchmark is repeated (QUORVEL_BENCH_REPETITIONS, 10 by default) with the repetitions of all
# of them interleaved at random, so that a slow spell of the machine hits both sides of a pair,
# and the medians are compared.
# Start-up and the command-line check are timed from outside, as whole processes
# (bench/startup/measure.py): start-up against a plain Qt program that builds the same first
# window and against a bare Qt window, the check over Event Notices 1000 years behind against
# the same file dated this year, and --notify with nothing due against a bare Qt program on the
# session bus; their rows join the same table.
# Exit status 1 when a figure is over its target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
repetitions=${QUORVEL_BENCH_REPETITIONS:-10}
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_BENCH=ON -DQUORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$jobs" >/dev/null

results=()
for bench in build-bench/bench/bench_core build-bench/bench/bench_ui; do
  [ -x "$bench" ] || continue
  out=build-bench/$(basename "$bench").json
  "$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json \
    >"$out.log" 2>&1
  results+=("$out")
done

status=0
python3 - "${results[@]}" <<'PY' || status=1
import json, sys

medians, targets, peaks = {}, {}, {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        medians[name] = (b["real_time"], b["time_unit"])
        if "TargetRatio" in b:
            targets[name] = b["TargetRatio"]
        if "PeakMiB" in b:
            peaks[name] = (b["PeakMiB"], b.get("TargetPeakMiB"))

def baseline_of(name):
    head, slash, args = name.partition("/")
    return head + "_Baseline" + slash + args

over = False
print("| operation | time | baseline | ratio | target |")
print("| --- | ---: | ---: | ---: | ---: |")
for name in sorted(medians):
    base = baseline_of(name)
    if name.partition("/")[0].endswith("_Baseline") or base not in medians:
        continue
    (t, unit), (tb, unit_b) = medians[name], medians[base]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    ratio = (t * scale[unit]) / (tb * scale[unit_b])
    target = targets.get(name)
    mark = ""
    if target is not None and ratio > target:
        over, mark = True, " (over)"
    print(f"| {name} | {t:.1f} {unit} | {tb:.1f} {unit_b} | {ratio:.2f}{mark} | "
          f"{'≤ ' + format(target, 'g') if target is not None else '—'} |")
if peaks:
    print()
    print("| operation | peak memory of a process doing it alone | target |")
    print("| --- | ---: | ---: |")
for name, (peak, target) in sorted(peaks.items()):
    mark = ""
    if target is not None and peak > target:
        over, mark = True, " (over)"
    print(f"| {name} | {peak:.1f} MiB{mark} | {'≤ ' + format(target, 'g') + ' MiB' if target is not None else '—'} |")
sys.exit(1 if over else 0)
PY

python3 bench/startup/measure.py --program build-bench/bench/startup/startup_quorvel \
  --window-baseline build-bench/bench/startup_window --bare-baseline build-bench/bench/startup_baseline \
  --bus-baseline build-bench/bench/startup_bus --notifying-program build-bench/src/quorvel \
  --write-data-file build-bench/bench/startup_datafile || status=1
exit "$status"
