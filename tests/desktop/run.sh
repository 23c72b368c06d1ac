#!/usr/bin/env bash
# The desktop suite: the real program and the scripted driver under Xvfb.
#   tests/desktop/run.sh BUILD_DIR
# Needs Xvfb, openbox, xdotool, xprop, xwininfo, xrdb, ImageMagick's import/convert/compare,
# for the input-method scenario fcitx5 with anthy and its GTK 3 module, and dbus-daemon,
# and weston for Wayland.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd) || { echo "desktop: no build folder ${1:-build}"; exit 1; }
if grep -q '^TOVRIK_DESKTOP:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "desktop: skipped, the build has no desktop program (TOVRIK_DESKTOP=OFF)"
  exit 0
fi
for f in "$build/tovrik" "$build/tests/desktop/tovrik-desktop-driver"; do
  [ -x "$f" ] || { echo "desktop: $f has not been built"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrik-desktop-XXXXXX")
# The web processes of a program that lost its display may still be writing their
# caches for a moment.
trap 'rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work"; }' EXIT
# Without a runtime folder fcitx5 and PulseAudio (in the web processes) make folders of
# their own under TMPDIR that nothing removes; this run's go into its work folder.
mkdir -m 700 "$work/runtime" "$work/tmp"
export XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp
mkdir -p "$build/artifacts"
. "$here/stuck-report.sh"
. "$here/window-wait.sh"

passed=0
failed=0
pass() { echo "ok - $1"; passed=$((passed + 1)); }
fail() { echo "not ok - $1"; failed=$((failed + 1)); }
# Shows LOG of checks run elsewhere and adds its ok / not ok lines to the counts; their
# run's STATUS, if not 0 with no failed check in LOG, is a failure of its own: MESSAGE.
#   tally LOG STATUS MESSAGE
tally() {
  cat "$1"
  passed=$((passed + $(grep -c '^ok - ' "$1")))
  failed=$((failed + $(grep -c '^not ok - ' "$1")))
  if [ "$2" -ne 0 ] && ! grep -q '^not ok - ' "$1"; then fail "$3"; fi
}

# Without a display the program reports on standard error and ends with 101.
mkdir -p "$work/nodisplay"
cp "$build/tovrik" "$work/nodisplay/"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$work/nodisplay/tovrik" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
if [ "$status" -eq 101 ] && grep -q "cannot open the display" "$work/nodisplay.err" && [ ! -e "$work/nodisplay/data" ]; then
  pass "without a display: exit status 101 and the report on standard error"
else
  fail "without a display: status $status, stderr: $(head -c 300 "$work/nodisplay.err")"
fi

# The window page in a plain browser (headless Chromium, no display needed). Its harness
# bounds each test and names the one that ran out of time; the runner bounds the file.
if (cd "$here/../.." && . scripts/node-env.sh && tovrik_node && timeout 900 node --test --test-timeout=600000 tests/desktop/) >"$work/window-page.log" 2>&1; then
  pass "the window page in a plain browser ($(grep -E '^# pass' "$work/window-page.log" | tr -d '#'))"
else
  cat "$work/window-page.log"
  fail "the window page in a plain browser"
fi

# Starts an X server of this run's own, its number chosen by the server itself (two
# runs that pick a free number side by side, as xvfb-run -a does, can meet on one), and
# waits until it answers. It keeps its root window's resources when its last client
# leaves (-noreset), so that a setting made with xrdb lasts.
#   own_display FOLDER [SCREEN]   sets xvfb (its pid) and display; SCREEN 1280x800x24
own_display() {
  Xvfb -displayfd 7 -screen 0 "${2:-1280x800x24}" -noreset -nolisten tcp 7>"$1/display" 2>"$1/xvfb.err" &
  xvfb=$!
  local i
  for ((i = 0; i < 600; i++)); do [ -s "$1/display" ] && break; sleep 0.1; done
  display=":$(tr -d '\n' <"$1/display")"
}

# Everything with a window runs in one X session with a window manager.
mkdir -p "$work/x"
own_display "$work/x"
DISPLAY=$display timeout 1200 "$here/session.sh" "$build" "$work" >"$work/session.log" 2>"$work/session.err"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
tally "$work/session.log" "$status" \
  "the X session on display '$display' ended with status $status: $(grep -v -i 'dbus' "$work/session.err" | tail -5)"

# The desktop's text scalings, on an X server of their own with a larger screen.
mkdir -p "$work/scaled"
own_display "$work/scaled" 1920x1200x24
DISPLAY=$display timeout 1800 "$here/scaling.sh" "$build" "$work" >"$work/scaling.log" 2>"$work/scaling.err"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
tally "$work/scaling.log" "$status" \
  "the scaled X session on display '$display' ended with status $status: $(grep -v -i 'dbus' "$work/scaling.err" | tail -5)"

# The window on Wayland, on weston's headless back end.
timeout 900 "$here/wayland.sh" "$build" "$work" >"$work/wayland.log" 2>"$work/wayland.err"
status=$?
tally "$work/wayland.log" "$status" "the Wayland session ended with status $status: $(tail -5 "$work/wayland.err")"

# Losing the display while the window shows is a failure of the running program:
# status 101 and the report on standard error. This X server is the test's own.
mkdir -p "$work/lost/app"
cp "$build/tovrik" "$work/lost/app/"
own_display "$work/lost"
(cd "$work/lost/app" && DISPLAY=$display XDG_DATA_HOME=$work/lost/data XDG_CACHE_HOME=$work/lost/cache NO_AT_BRIDGE=1 \
  exec ./tovrik >"$work/lost.out" 2>"$work/lost.err") &
lost=$!
if waited=$(DISPLAY=$display wait_for_window '^Tovrik$' 120); then
  sleep 1
  kill "$xvfb"
  for ((i = 0; i < 1200; i++)); do kill -0 "$lost" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$lost" 2>/dev/null; then
    kill "$lost"
    fail "the program went on after its display was gone"
  else
    wait "$lost"
    status=$?
    if [ "$status" -eq 101 ] && grep -q "error while running the application: the connection to the display $display was lost" "$work/lost.err"; then
      pass "a lost display: exit status 101 and the report on standard error"
    else
      fail "a lost display: status $status, stderr: $(grep -v -i dbus "$work/lost.err" | tail -c 300)"
    fi
  fi
else
  running=$(stuck_report "$lost" "$build/artifacts/desktop-lost-no-window.txt")
  windows=$(DISPLAY=$display timeout 10 xwininfo -root -children 2>&1 | grep -E '^ +0x|error' | head -5 | tr -s ' \n' ' ')
  fail "the window of tovrik did not appear on the test's own X server (display '$display', $waited; program: $running, top-level windows: ${windows:-none}): $(grep -v -i dbus "$work/lost.err" | tail -c 300)"
  kill "$lost" "$xvfb" 2>/dev/null
fi
wait "$xvfb" 2>/dev/null

# The wait for a window itself, against a stand-in for the window query.
timeout 300 "$here/window-wait-test.sh" >"$work/window-wait.log" 2>&1
status=$?
tally "$work/window-wait.log" "$status" "the window wait's checks ended with status $status: $(tail -5 "$work/window-wait.log")"

echo "desktop: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
