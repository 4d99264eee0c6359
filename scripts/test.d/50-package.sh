#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The app as a user gets it. The desktop entry and the metainfo pass their
# validators; the .deb (CPack) passes lintian with no errors, installs with
# apt-get, starts from its menu entry in a real (virtual) window with its icon,
# runs from outside the source and build trees, and is removed again. Then
# `cmake --install` under a fresh prefix runs with both trees hidden.
set -euo pipefail
# BIMSY_PACKAGE_STAGE=0 leaves it out (it installs and removes a package on this machine).
if [ "${BIMSY_PACKAGE_STAGE:-1}" = 0 ]; then
  echo "package: not run (BIMSY_PACKAGE_STAGE=0)"
  exit 0
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/need" package cpack lintian desktop-file-validate appstreamcli xvfb-run matchbox-window-manager xdotool xprop man
build=$(cd "${BIMSY_BUILD_DIR:-$root/build}" && pwd)
id=app.bimsy.toddlers
work=$(mktemp -d /tmp/bimsy-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
say() { echo "package: $*"; }

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo -n); fi

say "validating the desktop entry and the metainfo"
desktop-file-validate "$root/packaging/$id.desktop"
appstreamcli validate --no-net --pedantic "$build/$id.metainfo.xml"

say "building the .deb"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" > "$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/deb/bimsy-toddlers_*.deb)
dpkg-deb -f "$deb" Package Version Section Depends
lintian --fail-on error "$deb"

# One install at a time on this machine, however many checkouts run this stage.
exec 9> /tmp/bimsy-package.lock
flock 9
remove() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq bimsy-toddlers > /dev/null; }
say "installing $(basename "$deb") with apt-get"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall \
  -o DPkg::Lock::Timeout=300 "$deb" > "$work/apt.log" || { cat "$work/apt.log"; exit 1; }
trap 'remove; rm -rf "$work"' EXIT
desktop-file-validate "/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml"
man -l /usr/share/man/man6/bimsy-toddlers.6.gz > /dev/null
for size in 16x16 32x32 48x48 64x64 128x128 256x256 512x512; do
  [ -s "/usr/share/icons/hicolor/$size/apps/$id.png" ] || { say "no $size icon"; exit 1; }
done
[ -s "/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || { say "no scalable icon"; exit 1; }

# The menu's command, with the PATH a desktop session has (/usr/games included),
# in a window on a virtual display with a window manager: a window of the
# entry's class with the 64 px icon, full screen as --fullscreen asked and at
# the next start, windowed again after --windowed.
menu_cmd=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop")
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
mkdir -p "$work/run" "$work/window-data"
cd "$work/run"
say "starting \"$menu_cmd\" from the menu entry on a virtual display"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  path=$1 cmd=$2 data=$3 log=$4/window.log class=$5
  matchbox-window-manager -use_titlebar no &
  wm=$!
  start() {  # option, whether the window must be full screen
    env PATH="$path" $cmd $1 --data-dir "$data" --seconds 30 > "$log" 2>&1 &
    local app=$! win="" _
    for _ in $(seq 100); do
      win=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | head -1) && [ -n "$win" ] && break
      sleep 0.1
    done
    [ -n "$win" ] || { echo "package: no window of class $class"; cat "$log"; kill "$app" "$wm"; exit 1; }
    # SDL may make the window again once it picks a renderer: look once more when it has settled.
    sleep 1
    win=$(xdotool search --onlyvisible --class "$class" | head -1)
    local icon state
    icon=$(xprop -id "$win" _NET_WM_ICON)
    state=$(xprop -id "$win" _NET_WM_STATE)
    kill "$app"; wait "$app" || true
    [[ "$icon" == *"Icon (64 x 64)"* ]] || { echo "package: the window has no 64 px icon"; kill "$wm"; exit 1; }
    if [[ "$state" == *_NET_WM_STATE_FULLSCREEN* ]]; then full=yes; else full=no; fi
    [ "$full" = "$2" ] || { echo "package: after \"$cmd $1\" full screen is $full"; kill "$wm"; exit 1; }
  }
  start --fullscreen yes
  start "" yes
  start --windowed no
  kill "$wm"
' _ "$user_path" "$menu_cmd" "$work/window-data" "$work" "$id"

say "a headless autoplay of the installed app from $work/run"
env -u BIMSY_ASSETS_DIR -u BIMSY_CONTENT_DIR PATH="$user_path" \
  bimsy-toddlers --headless --theme 1 --autoplay 1 --data-dir "$work/data" > "$work/run.log" 2>&1 ||
  { tail -20 "$work/run.log"; exit 1; }
grep -q "Space_01 : Scene Completed" "$work/data/PlayerHash.txt" ||
  { say "no completed puzzle in PlayerHash.txt"; cat "$work/data/PlayerHash.txt"; exit 1; }
remove
trap 'rm -rf "$work"' EXIT
[ ! -e /usr/games/bimsy-toddlers ] || { say "the package left /usr/games/bimsy-toddlers behind"; exit 1; }
exec 9>&-

say "cmake --install under a fresh prefix, started with the source and build trees hidden"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
if unshare -m true 2> /dev/null; then
  unshare -m bash -c '
    set -euo pipefail
    mount -t tmpfs none "$2"
    [ -d "$3" ] && mount -t tmpfs none "$3"
    [ ! -e "$2/CMakeLists.txt" ]
    cd /tmp
    "$1/bin/bimsy-toddlers" --version
    "$1/bin/bimsy-toddlers" --headless --screen KIPO_Home --frames 5 --data-dir "$4" > /dev/null 2>&1
  ' _ "$work/prefix" "$root" "$build" "$work/prefix-data"
else
  # No mount namespace here: move the prefix instead, which a relocatable install survives as well.
  say "no mount namespace; checking a moved prefix without hiding the trees"
  mv "$work/prefix" "$work/moved"
  "$work/moved/bin/bimsy-toddlers" --version
  (cd /tmp && "$work/moved/bin/bimsy-toddlers" --headless --screen KIPO_Home --frames 5 --data-dir "$work/prefix-data" > /dev/null 2>&1)
fi
say "ok"
