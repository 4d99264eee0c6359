#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless benchmarks (build/bench/bimsy_bench: puzzle and transition
# frames, picture decoding, building ahead and switching puzzles, memory over
# autoplayed puzzles), brought up to date, run once, then printed as one table
# of figures with the frame goals beside them. About 3 minutes.
#
#   bash bench/bimsy-bench.sh [Google Benchmark options, e.g. --benchmark_filter=Frame]
#
# The full Google Benchmark output goes to $BIMSY_BUILD_DIR/bench/bimsy_bench.json.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BIMSY_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
if [ -f "$build/CMakeCache.txt" ]; then
  nice cmake --build "$build" --target bimsy_bench -j4 >/dev/null ||
    { echo "bimsy-bench: the build failed (cmake --build $build)" >&2; exit 1; }
fi
tool=$build/bench/bimsy_bench
[ -x "$tool" ] || { echo "bimsy-bench: $tool is not built (cmake --build $build --target bimsy_bench)" >&2; exit 1; }
out=$build/bench/bimsy_bench.json
echo "bimsy-bench: $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), uptime: $(uptime)"
start=$(date +%s)
"$tool" --benchmark_out="$out" --benchmark_out_format=json "$@" >"$build/bench/bimsy_bench.txt" 2>&1 ||
  { cat "$build/bench/bimsy_bench.txt" >&2; echo "bimsy-bench: $tool failed" >&2; exit 1; }
python3 - "$out" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
# Headless frame CPU p99 must stay at or under the figures before the idle-aware loop.
goals = {("PuzzleFrame", "p99_ms"): 5.9, ("TransitionFrame", "p99_ms"): 11.6}
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index", "aggregate_name"}
print(f"{'benchmark':<26} {'figure':<26} {'value':>10}  goal")
for b in doc["benchmarks"]:
    name = b["name"].split("/iterations")[0]
    if b.get("error_occurred"):
        print(f"{name:<26} {'error':<26} {'':>10}  {b.get('error_message', '')}")
        continue
    for key, value in b.items():
        if key in skip or not isinstance(value, (int, float)):
            continue
        goal = goals.get((name.split("/")[0], key))
        verdict = "" if goal is None else f"<= {goal} {'met' if value <= goal else 'NOT met'}"
        print(f"{name:<26} {key:<26} {value:>10.3f}  {verdict}")
PY
echo "bimsy-bench: $(( $(date +%s) - start )) s; uptime at the end: $(uptime)"
