#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Long autoplay: freezes and memory while a child plays on. Runs the app with
# --theme N --autoplay P in a window on its own Xvfb display (software
# renderer), or headless at a fixed step (--headless: fast, for hundreds of
# puzzles), and prints from its log the longest frame interval before each
# completion (which takes in the switch to that puzzle, and Playtime's coming
# and going), the resident memory every 50 puzzles, every interval over 50 ms
# with its screen, and the loop's figures (p50, p99, max, how many over 50 ms).
# Frame intervals depend on the machine's load: the load average is printed
# before and after; repeat on a busy machine.
#
#   bash bench/long-play.sh [--theme N] [--puzzles P] [--headless] [--cores LIST] [--every K] [--size WxH]
#
# e.g. a whole theme in a window: bash bench/long-play.sh --puzzles 24
#      memory over 500 puzzles:   bash bench/long-play.sh --headless --puzzles 500
#      on two cores:              bash bench/long-play.sh --cores 0,1
#      at 4K (screen and window): bash bench/long-play.sh --size 3840x2160
# Needs a configured build (BIMSY_BUILD_DIR, default build/; brought up to
# date first) and, without --headless, Xvfb (Debian package xvfb).
# BIMSY_APP names another executable to measure (an older build, say).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BIMSY_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
theme=1 puzzles=24 headless=0 cores= every=50 size=1024x768
while [ $# -gt 0 ]; do
  case "$1" in
    --theme) theme=$2; shift 2 ;;
    --puzzles) puzzles=$2; shift 2 ;;
    --headless) headless=1; shift ;;
    --cores) cores=$2; shift 2 ;;
    --every) every=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) echo "usage: bash bench/long-play.sh [--theme N] [--puzzles P] [--headless] [--cores LIST] [--every K] [--size WxH]" >&2
       exit 2 ;;
  esac
done
app=${BIMSY_APP:-$build/bimsy-toddlers}
if [ -z "${BIMSY_APP:-}" ] && [ -f "$build/CMakeCache.txt" ]; then
  nice cmake --build "$build" --target bimsy-toddlers -j4 >/dev/null ||
    { echo "long-play: the build failed (cmake --build $build)" >&2; exit 1; }
fi
[ -x "$app" ] || { echo "long-play: $app is not built" >&2; exit 1; }
work=$(mktemp -d /tmp/bimsy-long-play.XXXXXX)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
# A copy of the content: a rebuild meanwhile does not pull pictures away.
cp -a "$build/content" "$work/content"
args=(--assets-dir "$root/assets" --content-dir "$work/content" --data-dir "$work/data" --mute --theme "$theme" --autoplay "$puzzles")
if [ "$headless" = 1 ]; then
  args+=(--headless --fixed-dt 0.0166667 --size "$size")
  mode="headless, fixed step"
else
  command -v Xvfb >/dev/null 2>&1 || { echo "long-play: Xvfb is not installed (Debian package xvfb)" >&2; exit 1; }
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "long-play: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  args+=(--renderer software --size "$size")
  mode="window $size on Xvfb $DISPLAY, software renderer"
fi
run=("$app" "${args[@]}")
[ -n "$cores" ] && run=(taskset -c "$cores" "${run[@]}")
echo "long-play: theme $theme, $puzzles puzzles, $mode${cores:+, cores $cores}, $(nproc) cores"
echo "long-play: load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s)
status=0
"${run[@]}" >"$work/out.txt" 2>&1 || status=$?
echo "long-play: $(($(date +%s) - start)) s, exit status $status"
echo "long-play: load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
log=$work/data/bimsy-toddlers.log
[ -f "$log" ] || { echo "long-play: no log written"; tail -5 "$work/out.txt"; exit 1; }
python3 - "$log" "$every" <<'PY'
import re, sys
log, every = sys.argv[1], int(sys.argv[2])
solved = re.compile(r"autoplay: puzzle (\d+) of \d+ solved \(longest frame interval ([\d.]+) ms, resident ([\d.]+) MB\)")
rows, freezes, loop = [], [], None
for line in open(log, errors="replace"):
    if m := solved.search(line):
        rows.append((int(m[1]), float(m[2]), float(m[3])))
    elif "app: frame interval" in line:
        freezes.append(line.split("app: ", 1)[1].strip())
    elif "loop: " in line:
        loop = line.split("loop: ", 1)[1].strip()
if not rows:
    sys.exit("long-play: no completions logged (an older build, or the autoplay failed)")
print("\nlongest frame interval up to each completion (ms)")
for i in range(0, len(rows), 12):
    print("  " + "  ".join(f"{n:>3}:{ms:6.1f}" for n, ms, _ in rows[i:i + 12]))
worst = max(rows, key=lambda r: r[1])
print(f"  worst: {worst[1]:.1f} ms before completion {worst[0]}; "
      f"{sum(1 for r in rows if r[1] > 50)} of {len(rows)} over 50 ms")
print(f"\nresident memory (MB) after every {every} puzzles")
marks = [r for r in rows if r[0] == 1 or r[0] % every == 0]
print("  " + "  ".join(f"{n}:{mb:.1f}" for n, _, mb in marks))
if len(marks) > 1:
    print(f"  from {marks[0][2]:.1f} (puzzle {marks[0][0]}) to {marks[-1][2]:.1f} (puzzle {marks[-1][0]}), "
          f"highest {max(r[2] for r in rows):.1f}")
print(f"\nintervals over 50 ms ({len(freezes)} logged)")
for f in freezes:
    print("  " + f)
print("\nloop: " + (loop or "no loop figures logged"))
PY
