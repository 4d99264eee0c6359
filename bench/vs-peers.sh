#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ours side by side with Tux Paint, GCompris and the limit (bimsy_limit: a
# window presenting one picture with SDL's software renderer) on one Xvfb
# display (1024x768): launch to window, launch to the working screen's first
# frame, resident memory and CPU seconds over 20 s untouched from 5 s after
# it (our home screen and Playtime), as medians of 5 interleaved runs, each
# app with its settings kept from a first start; then ours while playing in
# a window (memory after 10 autoplayed puzzles; with --theme 24 the frame
# intervals through a theme) and a table of the goals. A peer that is not installed is skipped
# with a line saying so (apt-get install tuxpaint gcompris-qt). About 15
# minutes with the defaults.
#
#   bash bench/vs-peers.sh [--runs N] [--cores 0,1] [other bimsy_vs_peers options, e.g. --only tuxpaint]
#
# --cores runs the display and every program on those processors (taskset),
# as on a cheap tablet. Needs Xvfb (Debian package xvfb) and a configured
# build (BIMSY_BUILD_DIR, default build/); the programs are brought up to
# date first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BIMSY_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
tool=$build/bench/bimsy_vs_peers
if [ -f "$build/CMakeCache.txt" ]; then
  nice cmake --build "$build" --target bimsy-toddlers bimsy_vs_peers bimsy_limit -j4 >/dev/null ||
    { echo "vs-peers: the build failed (cmake --build $build)" >&2; exit 1; }
fi
if [ ! -x "$tool" ]; then
  echo "vs-peers: $tool is not built (cmake --build $build --target bimsy_vs_peers)" >&2
  exit 1
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "vs-peers: Xvfb is not installed (Debian package xvfb)" >&2
  exit 1
fi
# A display number nobody uses.
display=
for n in $(seq 140 199); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "vs-peers: no free X display number" >&2; exit 1; }
# The display shares the programs' processors, as a tablet's compositor does.
cores=
args=("$@")
for i in "${!args[@]}"; do [ "${args[$i]}" = --cores ] && cores=${args[$((i + 1))]:-}; done
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")
"${pin[@]}" Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
work=$(mktemp -d /tmp/bimsy-vs-peers.XXXXXX)
echo "vs-peers: Xvfb :$display 1024x768, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "vs-peers: uptime: $(uptime)"
DISPLAY=":$display" "$tool" --ours "$build/bimsy-toddlers" --content-dir "$build/content" \
  --limit "$build/bench/bimsy_limit" --work-dir "$work" "$@"
echo "vs-peers: uptime at the end: $(uptime)"
[ -n "${BIMSY_VS_PEERS_DUMP:-}" ] && echo "vs-peers: pictures kept in $work" || rm -rf "$work"
