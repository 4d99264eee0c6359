#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The app in a real window under Xvfb, driven with xdotool: resized at any
# moment, a piece dragged onto its place, the close button and Escape asking a
# grown-up, the parents' corner quitting, removing a child, signals and
# typing (scripts/window-check).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/need" window Xvfb xdotool python3
exec python3 "$root/scripts/window-check" "${BIMSY_BUILD_DIR:-$root/build}"
