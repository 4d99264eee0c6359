#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The browser version: built (libraries from the cache once built), then
# played in Chromium, WebKit and Firefox by tests/web/browser_test.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
. scripts/need web emcc chromium WebKitWebDriver firefox-esr Xvfb pulseaudio python3
started=$SECONDS
BIMSY_WEB_SKIP_SETUP=1 bash scripts/web --build
echo "web: build took $((SECONDS - started)) s"
work=$(mktemp -d /tmp/bimsy-web-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 tests/web/browser_test.py "${BIMSY_WEB_BUILD_DIR:-build-web}/site" "$work"
echo "web: build and browser test took $((SECONDS - started)) s"
