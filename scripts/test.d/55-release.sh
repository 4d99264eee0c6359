#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release as a distribution takes it: the source tarball (scripts/dist)
# unpacked in a folder of its own configures, builds and passes the suite with
# no network (unshare -n), and the .deb built there is byte for byte the .deb
# built in this checkout. BIMSY_RELEASE_STAGE=0 leaves it out.
set -euo pipefail
if [ "${BIMSY_RELEASE_STAGE:-1}" = 0 ]; then
  echo "release: not run (BIMSY_RELEASE_STAGE=0)"
  exit 0
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
. scripts/need release unshare ip cpack xz cmp
build=$(cd "${BIMSY_BUILD_DIR:-build}" && pwd)
jobs=${BIMSY_JOBS:-$(nproc)}
work=$(mktemp -d /tmp/bimsy-release.XXXXXX)
trap 'rm -rf "$work"' EXIT
say() { echo "release: $*"; }
started=$SECONDS

epoch=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH=$epoch
BIMSY_DIST_DIR="$work" BIMSY_BUILD_DIR="$build" bash scripts/dist
tarball=$(echo "$work"/bimsy-toddlers-*.tar.xz)
mkdir "$work/unpacked"
tar -xJf "$tarball" -C "$work/unpacked"
src=$(echo "$work"/unpacked/bimsy-toddlers-*)
[ ! -e "$src/.git" ] || { say "the tarball holds .git"; exit 1; }

if unshare -n true 2> /dev/null; then offline=(unshare -n); else
  [ "${CI:-}" != true ] || { say "FAILED: unshare -n is not allowed here"; exit 1; }
  say "unshare -n is not allowed here: building the tarball with the network"; offline=()
fi
say "building $(basename "$tarball") with no network"
"${offline[@]}" bash -c '
  set -euo pipefail
  # A new network namespace has only a loopback, and it starts down: the mail
  # tests talk to a local server there.
  if [ -n "$4" ]; then ip link set lo up; fi
  cd "$1"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBIMSY_WERROR=ON > "$2/configure.log"
  cmake --build build -j"$3" > "$2/build.log" 2>&1 || { tail -40 "$2/build.log"; exit 1; }
  ctest --test-dir build -j"$3" --timeout 900 --output-on-failure > "$2/ctest.log" 2>&1 || {
    grep -E "Failed|\*\*\*" "$2/ctest.log" | tail -30; exit 1; }
  tail -3 "$2/ctest.log"
' _ "$src" "$work" "$jobs" "${offline[*]}"

say "building the .deb in both trees"
cpack --config "$src/build/CPackConfig.cmake" -G DEB -B "$work/deb-tarball" > "$work/cpack-a.log" ||
  { cat "$work/cpack-a.log"; exit 1; }
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb-checkout" > "$work/cpack-b.log" ||
  { cat "$work/cpack-b.log"; exit 1; }
a=$(echo "$work"/deb-tarball/bimsy-toddlers_*.deb)
b=$(echo "$work"/deb-checkout/bimsy-toddlers_*.deb)
if ! cmp -s "$a" "$b"; then
  say "FAILED: the two .debs differ ($(stat -c %s "$a") and $(stat -c %s "$b") bytes)"
  for d in a b; do
    mkdir -p "$work/x-$d"
    dpkg-deb -R "$(eval echo \$$d)" "$work/x-$d"
  done
  diff -rq "$work/x-a" "$work/x-b" | head -20 || true
  exit 1
fi
say "the .deb is the same from both trees: $(basename "$a"), $(stat -c %s "$a") bytes, sha256 $(sha256sum "$a" | cut -c1-16)"
say "took $((SECONDS - started)) s"
