#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU seconds of the app left untouched in a software window, and its frame
# intervals, on an Xvfb display of each size: the Playtime screen at
# 1024x768, home and Playtime at 3840x2160. Each row is the median of the
# runs (interleaved), with the loop's own figures (frames drawn, pixels drawn,
# frame interval p99) from the last run. About 30 s a row and run.
#
#   bash bench/idle-cpu.sh [--runs N] [--idle SECONDS] [--settle SECONDS]
#
# Needs Xvfb (Debian package xvfb) and a configured build (BIMSY_BUILD_DIR,
# default build/); the app is brought up to date first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BIMSY_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
runs=3 idle=20 settle=5
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    *) echo "usage: bash bench/idle-cpu.sh [--runs N] [--idle SECONDS] [--settle SECONDS]" >&2; exit 2 ;;
  esac
done
if [ -f "$build/CMakeCache.txt" ]; then
  nice cmake --build "$build" --target bimsy-toddlers -j4 >/dev/null ||
    { echo "idle-cpu: the build failed (cmake --build $build)" >&2; exit 1; }
fi
app=$build/bimsy-toddlers
[ -x "$app" ] || { echo "idle-cpu: $app is not built" >&2; exit 1; }
command -v Xvfb >/dev/null 2>&1 || { echo "idle-cpu: Xvfb is not installed (Debian package xvfb)" >&2; exit 1; }
work=$(mktemp -d /tmp/bimsy-idle-cpu.XXXXXX)
xvfbs=()
cleanup() {
  for p in "${xvfbs[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb of the given size; prints its display number.
start_xvfb() {
  local fifo=$work/display-$1
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfbs+=($!)
  local n
  read -r n <"$fifo"
  echo "$n"
}

# utime + stime of a process, in clock ticks.
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# One run: size, display, screen args; prints "cpu_seconds|loop line".
measure() {
  local size=$1 display=$2 home=$work/home-$RANDOM
  shift 2
  mkdir -p "$home"
  DISPLAY=":$display" SDL_AUDIODRIVER=dummy "$app" --windowed --renderer software --mute --size "$size" \
    --data-dir "$home" "$@" >"$home/out.txt" 2>&1 &
  local pid=$!
  sleep "$settle"
  local t0 t1
  t0=$(ticks "$pid")
  sleep "$idle"
  t1=$(ticks "$pid")
  kill -TERM "$pid"
  wait "$pid" || true
  local hz
  hz=$(getconf CLK_TCK)
  local loop
  loop=$(grep -o 'loop: .*' "$home/bimsy-toddlers.log" | tail -1 || true)
  echo "$(awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz }')|$loop"
}

rows=("1024x768|Playtime|--screen PlayTime_Space" "3840x2160|home|--screen KIPO_Home"
  "3840x2160|Playtime|--screen PlayTime_Space")
declare -A displays
for r in "${rows[@]}"; do
  size=${r%%|*}
  [ -n "${displays[$size]:-}" ] || displays[$size]=$(start_xvfb "$size")
done
echo "idle-cpu: $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), $runs runs, CPU over $idle s from $settle s"
echo "idle-cpu: uptime: $(uptime)"
declare -A cpus lines
for ((run = 1; run <= runs; ++run)); do
  for r in "${rows[@]}"; do
    IFS='|' read -r size what args <<<"$r"
    # shellcheck disable=SC2086 # the screen's arguments are words
    out=$(measure "$size" "${displays[$size]}" $args)
    cpus[$r]="${cpus[$r]:-} ${out%%|*}"
    lines[$r]=${out#*|}
    echo "  run $run $size $what: cpu ${out%%|*} s" >&2
  done
done
printf '%-10s %-9s %12s  %s\n' size screen "cpu s/${idle}s" "runs; the last run's loop line"
for r in "${rows[@]}"; do
  IFS='|' read -r size what _ <<<"$r"
  # shellcheck disable=SC2086 # a list of numbers
  median=$(printf '%s\n' ${cpus[$r]} | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-10s %-9s %12s  %s; %s\n' "$size" "$what" "$median" "${cpus[$r]# }" "${lines[$r]}"
done
echo "idle-cpu: uptime at the end: $(uptime)"
