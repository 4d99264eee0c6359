#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole suite again, built by clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the libFuzzer programs: each reader is
# fuzzed for BIMSY_FUZZ_SECONDS (30) from its committed seeds.
# BIMSY_ASAN_STAGE=0 leaves it out; BIMSY_JOBS caps the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${BIMSY_ASAN_STAGE:-1}" = 0 ]; then
  echo "asan-ubsan: not run (BIMSY_ASAN_STAGE=0)"
  exit 0
fi
. scripts/need asan-ubsan clang clang++ ld.lld
jobs=${BIMSY_JOBS:-$(nproc)}
start=$(date +%s)
# Third-party libraries (fontconfig, SDL) keep allocations to the end; the
# content generator runs under the sanitizers during the build as well.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
cmake --preset asan-ubsan -DBIMSY_FUZZ_SECONDS="${BIMSY_FUZZ_SECONDS:-30}" >/dev/null
cmake --build --preset asan-ubsan -j"$jobs"
ctest --preset asan-ubsan -j"$jobs"
echo "asan-ubsan: built and tested in $(( $(date +%s) - start )) s"
