#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole suite again as a Debug build (GCC, -O0 with assertions on), which
# finds what the optimiser hides: uninitialised reads that happen to work,
# asserts compiled out of the release. BIMSY_DEBUG_STAGE=0 leaves it out.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${BIMSY_DEBUG_STAGE:-1}" = 0 ]; then
  echo "debug: not run (BIMSY_DEBUG_STAGE=0)"
  exit 0
fi
. scripts/need debug cmake ninja
start=$(date +%s)
cmake --preset debug >/dev/null
cmake --build --preset debug -j"${BIMSY_JOBS:-$(nproc)}"
built=$(date +%s)
ctest --preset debug -j"${BIMSY_JOBS:-$(nproc)}"
echo "debug: built in $(( built - start )) s, tested in $(( $(date +%s) - built )) s"
