#!/usr/bin/env bash
# The whole suite again, built by clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, with the libFuzzer programs: each reader is
# fuzzed for BIMSY_FUZZ_SECONDS (30) from its committed seeds.
# Runs only with BIMSY_ASAN_STAGE=1 until a clean run of it on main is seen.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${BIMSY_ASAN_STAGE:-0}" != 1 ]; then
  echo "asan-ubsan: not run (set BIMSY_ASAN_STAGE=1 to run it)"
  exit 0
fi
start=$(date +%s)
# Third-party libraries (fontconfig, SDL) keep allocations to the end; the
# content generator runs under the sanitizers during the build as well.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
cmake --preset asan-ubsan -DBIMSY_FUZZ_SECONDS="${BIMSY_FUZZ_SECONDS:-30}" >/dev/null
cmake --build --preset asan-ubsan -j"$(nproc)"
ctest --preset asan-ubsan -j"$(nproc)"
echo "asan-ubsan: built and tested in $(( $(date +%s) - start )) s"
