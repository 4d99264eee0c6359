#!/usr/bin/env bash
# The app in a real window under Xvfb, driven with xdotool: resized at any
# moment, a piece dragged onto its place, the close button and Escape asking a
# grown-up, the parents' corner quitting (scripts/window-check).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec python3 "$root/scripts/window-check" "${BIMSY_BUILD_DIR:-$root/build}"
