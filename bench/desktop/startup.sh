#!/usr/bin/env bash
# Start-up, memory, keystroke, question-CPU and frame-rate figures of the real program in
# its window under Xvfb, beside the floor: a minimal WebKitGTK window showing one static
# page from the same custom scheme. Each runs as built (the program chooses its GL
# compositing; the floor without it, as the program does where GL renders in software)
# and on WebKit's accelerated path, forced with WebKit's own variable. Prints the
# medians; asserts nothing.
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
  "$bench/tovrik-gl-probe-cost"
  "$bench/tovrik-startup-monitor" --probe "$bench/libtovrik-probe.so" "$@" \
    --env tovrik-accelerated WEBKIT_FORCE_COMPOSITING_MODE=1 \
    --env floor WEBKIT_DISABLE_COMPOSITING_MODE=1 --env floor-accelerated WEBKIT_FORCE_COMPOSITING_MODE=1 \
    "tovrik=$program" "tovrik-accelerated=$program" "floor=$bench/tovrik-floor" "floor-accelerated=$bench/tovrik-floor"
  exit
fi

build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
bench=$build/bench/desktop
for f in "$build/tovrik" "$bench/tovrik-startup-monitor" "$bench/tovrik-floor" "$bench/libtovrik-probe.so" \
  "$bench/tovrik-gl-probe-cost"; do
  [ -e "$f" ] || { echo "bench/desktop: $f has not been built (make build)"; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$here/startup.sh" --in-session "$bench" "$build/tovrik" "$@"
