#!/usr/bin/env bash
# The window on Wayland: weston's headless back end in a runtime folder of this run's
# own, with the desktop settings schema in reach and out of it (GTK then knows no font
# DPI). Prints one "ok - " / "not ok - " line a check.
#   wayland.sh BUILD_DIR WORK_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$2/wayland
failures=0
pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; failures=$((failures + 1)); }

mkdir -p "$work/nowhere"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime NO_AT_BRIDGE=1 GDK_BACKEND=wayland WAYLAND_DISPLAY=tovrik-wayland
unset DISPLAY
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null; wait "$weston" 2>/dev/null' EXIT
for ((i = 0; i < 600; i++)); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
if [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
  fail "weston did not open its socket: $(tail -5 "$work/weston.log" | tr '\n' ' ')"
  exit 1
fi

# Runs the driver in a folder of its own under the environment settings given.
#   wayland_check NAME ENV...
wayland_check() {
  local name=$1 dir report status
  shift
  dir=$work/$(tr -c 'a-zA-Z0-9\n' '-' <<<"$name")
  mkdir -p "$dir/app"
  cp "$build/tests/desktop/tovrik-desktop-driver" "$dir/app/"
  report=$(cd "$dir/app" && env XDG_DATA_HOME="$dir/xdg-data" XDG_CACHE_HOME="$dir/xdg-cache" TOVRIK_SCALING="$name" "$@" \
    timeout 200 ./tovrik-desktop-driver "$here/checks.js" "$here/viewports.js" "$here/title-viewports.js" 2>>"$dir/driver.err")
  status=$?
  report=$(grep -v '^Command executed with stdout: ' <<<"$report")
  if [ "$status" -eq 0 ] && [ "$report" = ok ]; then
    pass "$name: the title screen, both viewports and the clock as designed"
  else
    fail "$name (status $status): $(echo "$report" | tr '\n' ';') $(grep -v -i dbus "$dir/driver.err" | tail -c 300)"
  fi
}

wayland_check "Wayland"
wayland_check "Wayland, no desktop settings schema" XDG_DATA_DIRS="$work/nowhere"

[ "$failures" -eq 0 ]
