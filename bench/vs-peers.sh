#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ours side by side with Tux Paint and GCompris on one Xvfb display
# (1024x768): launch to window, launch to the first fully drawn frame,
# resident memory 5 s after the window shows and CPU seconds over 20 s idle
# (home screen and an untouched puzzle), as medians of 5 interleaved runs;
# then ours while playing in a window (memory after 20 autoplayed puzzles,
# frame intervals through a theme) and a table of the goals. A peer that is
# not installed is skipped with a line saying so (apt-get install tuxpaint
# gcompris-qt). About 15 minutes with the defaults.
#
#   bash bench/vs-peers.sh [bimsy_vs_peers options, e.g. --runs 3 --only tuxpaint]
#
# Needs Xvfb (Debian package xvfb) and a configured build (BIMSY_BUILD_DIR,
# default build/); the app and the tool are brought up to date first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BIMSY_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
tool=$build/bench/bimsy_vs_peers
if [ -f "$build/CMakeCache.txt" ]; then
  nice cmake --build "$build" --target bimsy-toddlers bimsy_vs_peers -j4 >/dev/null ||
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
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
work=$(mktemp -d /tmp/bimsy-vs-peers.XXXXXX)
echo "vs-peers: Xvfb :$display 1024x768, $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "vs-peers: uptime: $(uptime)"
DISPLAY=":$display" "$tool" --ours "$build/bimsy-toddlers" --content-dir "$build/content" \
  --work-dir "$work" "$@"
echo "vs-peers: uptime at the end: $(uptime)"
[ -n "${BIMSY_VS_PEERS_DUMP:-}" ] && echo "vs-peers: pictures kept in $work" || rm -rf "$work"
