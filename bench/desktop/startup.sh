#!/usr/bin/env bash
# Start-up, memory and keystroke figures of the real program in its window under Xvfb,
# beside the floor: a minimal WebKitGTK window showing one static page from the same
# custom scheme. Prints the medians; asserts nothing.
#   bench/desktop/startup.sh [BUILD_DIR] [--runs N] [--no-keys]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Inside the X session: a window manager, then the monitor.
if [ "${1:-}" = --in-session ]; then
  bench=$2 program=$3
  shift 3
  openbox >/dev/null 2>&1 &
  wm=$!
  trap 'kill "$wm" 2>/dev/null' EXIT
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  "$bench/tovrik-startup-monitor" --probe "$bench/libtovrik-probe.so" "$@" \
    "tovrik=$program" "floor=$bench/tovrik-floor"
  exit
fi

build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
bench=$build/bench/desktop
for f in "$build/tovrik" "$bench/tovrik-startup-monitor" "$bench/tovrik-floor" "$bench/libtovrik-probe.so"; do
  [ -e "$f" ] || { echo "bench/desktop: $f has not been built (make build)"; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$here/startup.sh" --in-session "$bench" "$build/tovrik" "$@"
