#!/usr/bin/env bash
# Runs on the X server of run.sh (which calls it): the real program's window, title bar and
# exit, then the driver's scripted checks. Prints one "ok - " / "not ok - " line a check.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
work=$2
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
. "$here/stuck-report.sh"
. "$here/window-wait.sh"

failures=0
pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; failures=$((failures + 1)); }

# Local storage and caches of this run only.
export XDG_DATA_HOME=$work/xdg-data XDG_CACHE_HOME=$work/xdg-cache XDG_CONFIG_HOME=$work/xdg-config
export NO_AT_BRIDGE=1

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1; shift
  local i
  for ((i = 0; i < tenths; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

openbox >/dev/null 2>&1 &
pids+=($!)
wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

# ---- the real program, started in a folder of its own (arguments are ignored)
mkdir -p "$work/app"
cp "$build/tovrik" "$work/app/"
(cd "$work/app" && exec ./tovrik --an-argument-it-ignores x >"$work/app.out" 2>"$work/app.err") &
app=$!
pids+=("$app")
if ! wid=$(wait_for_window '^Tovrik$' 120); then
  fail "the window of tovrik appeared ($wid; program: $(stuck_report "$app" "$build/artifacts/desktop-no-window.txt"); stderr: $(grep -v -i dbus "$work/app.err" | tail -c 300))"
  exit 1
fi
pass "the window of tovrik appeared"

size=$(xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = "720x542" ] && pass "the window is 720 x 542" || fail "the window is $size, not 720x542"
frame=$(xprop -id "$wid" _MOTIF_WM_HINTS 2>/dev/null)
case "$frame" in
  *"0x2, 0x0, 0x0"*) pass "the window has no system decorations" ;;
  *) fail "decorations hint: $frame" ;;
esac
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
if grep -q "minimum size: 720 by 542" <<<"$hints" && grep -q "maximum size: 720 by 542" <<<"$hints"; then
  pass "minimum and maximum size are 720 x 542"
else
  fail "size hints: $hints"
fi
xprop -id "$wid" _NET_WM_ICON | grep -q "Icon (32 x 32)" && pass "the window carries the 32 x 32 icon" ||
  fail "no 32 x 32 window icon"

# The boot splash lasts about two seconds; then the title screen shows. A loaded
# machine paints later, so the shot is taken again until the title's logo shows (the
# stem of its "r", white through the inversion; the splash is plain).
shot=$build/artifacts/desktop-title.png
title_shown() {
  import -window "$wid" "$shot" 2>/dev/null
  bar=$(convert "$shot" -format '%[pixel:p{300,15}]' info: 2>/dev/null)
  game=$(convert "$shot" -format '%[pixel:p{20,500}]' info: 2>/dev/null)
  logo=$(convert "$shot" -format '%[pixel:p{330,230}]' info: 2>/dev/null)
  [ "$bar" = "srgb(32,32,32)" ] && [ "$game" = "srgb(0,0,0)" ] && [ "$logo" = "srgb(255,255,255)" ]
}
if wait_for 1200 title_shown; then
  pass "screenshot: title bar and the inverted title screen ($shot)"
else
  fail "screenshot $shot: title bar $bar, game area $game, logo $logo"
fi
[ -f "$work/app/data/setting.ini" ] && pass "data/ was created beside the program" || fail "no data/setting.ini beside the program"

# Drag: a press on the title area moves the window with the pointer. The press goes
# through the page and the bridge before the drag starts, so on a busy machine the
# button is held longer on each further try.
before=$(xdotool getwindowgeometry "$wid" | awk '/Position/ {print $2}')
after=$before
for hold in 0.5 2 5; do
  xdotool mousemove --window "$wid" 200 15 mousedown 1
  sleep "$hold"
  xdotool mousemove_relative --sync 60 40
  sleep 0.2
  xdotool mousemove_relative --sync 60 40
  sleep 0.5
  xdotool mouseup 1
  sleep 0.5
  after=$(xdotool getwindowgeometry "$wid" | awk '/Position/ {print $2}')
  [ -n "$before" ] && [ "$before" != "$after" ] && break
done
if [ -n "$before" ] && [ "$before" != "$after" ]; then
  pass "the title area drags the window ($before -> $after)"
else
  fail "the window did not move ($before -> $after)"
fi

# Minimise: the window becomes iconic; then it is brought back.
xdotool mousemove --window "$wid" 605 15 click 1
if wait_for 50 sh -c "xprop -id $wid WM_STATE | grep -q Iconic"; then
  pass "the minimise button iconifies the window"
else
  fail "the window was not iconified: $(xprop -id "$wid" WM_STATE | tr '\n' ' ')"
fi
xdotool windowactivate "$wid" 2>/dev/null
wait_for 50 sh -c "xprop -id $wid WM_STATE | grep -q Normal" || fail "the window did not come back"
sleep 0.5

# Close: the program ends with status 0.
xdotool mousemove --window "$wid" 697 15 click 1
ended=no
for ((i = 0; i < 150; i++)); do
  if ! kill -0 "$app" 2>/dev/null; then ended=yes; break; fi
  sleep 0.1
done
if [ "$ended" = yes ]; then
  wait "$app"
  status=$?
  [ "$status" -eq 0 ] && pass "the close button ends the program with status 0" ||
    fail "the program ended with status $status after the close button"
else
  fail "the program did not end after the close button"
fi

# ---- a refused course file: the page's console message reaches standard error
mkdir -p "$work/badcourse/data"
cp "$build/tovrik" "$work/badcourse/"
printf '{"broken": ' >"$work/badcourse/data/list_type.json"
(cd "$work/badcourse" && exec ./tovrik >"$work/badcourse.out" 2>"$work/badcourse.err") &
bad=$!
pids+=("$bad")
if wait_for 1200 grep -q "list_type.jsonが不正です" "$work/badcourse.err"; then
  pass "the page's console message about a refused course file is on standard error"
else
  fail "no console message about the refused course file on standard error: $(grep -v -i dbus "$work/badcourse.err" | tail -c 300)"
fi
if grep -q "list_type.json" "$work/badcourse.out"; then
  fail "the console message went to standard output: $(head -c 300 "$work/badcourse.out")"
fi
kill "$bad" 2>/dev/null
wait "$bad" 2>/dev/null

# ---- data files with terminal control characters: standard error shows them visibly
source "$here/control-characters.sh"

# ---- the driver: scripted checks in the page, a first, a second and a third start
mkdir -p "$work/driver" "$work/fake-bin"
cp "$build/tests/desktop/tovrik-desktop-driver" "$work/driver/"
# Runs the driver copied into FOLDER with one scenario, after checks.js and the SHARED
# scripts, and records its verdict, named after the scenario and LABEL where one is set.
#   [label=LABEL] driver_check SCENARIO FOLDER SECONDS [SHARED...]
driver_check() {
  local report status scripts=("$here/checks.js") shared
  for shared in "${@:4}"; do scripts+=("$here/$shared.js"); done
  report=$(cd "$2" && timeout "$3" ./tovrik-desktop-driver "${scripts[@]}" "$here/$1.js" 2>>"$work/driver.err")
  status=$?
  # exec_start's own line shares the driver's standard output.
  report=$(grep -v '^Command executed with stdout: ' <<<"$report")
  if [ "$status" -eq 0 ] && [ "$report" = ok ]; then
    pass "driver $1${label:+ $label}"
  else
    fail "driver $1${label:+ $label} (status $status): $(echo "$report" | tr '\n' ';')"
  fi
}
export XDG_DATA_HOME=$work/xdg-driver-data XDG_CACHE_HOME=$work/xdg-driver-cache
# exec_start reaches this stand-in for gio, which only leaves a mark of its target.
export TOVRIK_TEST_OPENER_MARK=$work/opener-ran
printf '#!/bin/sh\nshift\necho "$@" >>"%s"\n' "$TOVRIK_TEST_OPENER_MARK" >"$work/fake-bin/gio"
chmod +x "$work/fake-bin/gio"
export PATH=$work/fake-bin:$PATH
for run in first-run second-run third-run; do
  driver_check "$run" "$work/driver" 200
done

# ---- a whole game in the window as this machine draws it (GL in software here: no GL
# compositing), and the same game on the accelerated path a GPU takes, forced with
# WebKit's own variable. One question, in a fixed order, of a course whose first
# lesson has an explanation.
for mode in as-built accelerated; do
  mkdir -p "$work/rendering-$mode/app/data"
  cp "$build/tests/desktop/tovrik-desktop-driver" "$work/rendering-$mode/app/"
  printf '[game]\ncourse_file=list_semiconductor.json\nstudy_mode=question\nrandom=false\nquestion_count=1\n' \
    >"$work/rendering-$mode/app/data/setting.ini"
done
XDG_DATA_HOME=$work/rendering-as-built/xdg-data XDG_CACHE_HOME=$work/rendering-as-built/xdg-cache \
  driver_check rendering "$work/rendering-as-built/app" 200
XDG_DATA_HOME=$work/rendering-accelerated/xdg-data XDG_CACHE_HOME=$work/rendering-accelerated/xdg-cache \
  WEBKIT_FORCE_COMPOSITING_MODE=1 label='on the accelerated path' driver_check rendering "$work/rendering-accelerated/app" 200

# ---- the real input method: fcitx5 with anthy in a D-Bus session of its own, keys
# from xdotool. The settings ask for one question, in a fixed order, of a course whose
# first lesson has an explanation.
source "$here/input-method.sh"
mkdir -p "$work/im/app/data"
cp "$build/tests/desktop/tovrik-desktop-driver" "$work/im/app/"
cat >"$work/im/app/data/setting.ini" <<'EOF'
[audio]
bgm_volume=0.1
effect_volume=1
key_volume=2

[game]
course_file=list_semiconductor.json
study_mode=question
random=false
question_count=1
EOF
# A question's clock that runs out while the input method composes: the same settings,
# with a course of one question and a short clock in place of the shipped one.
mkdir -p "$work/im-timeout/app/data"
cp "$build/tests/desktop/tovrik-desktop-driver" "$work/im-timeout/app/"
cp "$work/im/app/data/setting.ini" "$work/im-timeout/app/data/"
cat >"$work/im-timeout/app/data/list_semiconductor.json" <<'EOF'
{
  "schemaVersion": 1,
  "id": "tovrik-desktop-short-clock",
  "version": "1.0.0",
  "title": "短い時計",
  "timer": { "limitSeconds": 8, "mode": "normal", "answerBonusSeconds": 5 },
  "allowRetry": true,
  "random": false,
  "lessons": [
    { "id": "001", "target": "半導体", "reading": "はんどうたい", "detail": "導体と絶縁体の間の性質を持つ材料です。" }
  ]
}
EOF
if im_start "$work/im" "$build/tests/desktop/libtovrik-desktop-home.so" 2>"$work/im/start.err"; then
  # Fresh windows, the field given the focus as the title appears, a reading typed at
  # once; first, before the scenarios below commit what anthy learns from.
  im_fresh_windows "the input method at 96 dpi" "$build/tests/desktop/tovrik-desktop-driver" "$work/im-fresh" 10 \
    input-method-first-conversion
  export XDG_DATA_HOME=$work/im/xdg-data XDG_CACHE_HOME=$work/im/xdg-cache TOVRIK_SHOTS=$build/artifacts
  driver_check input-method "$work/im/app" 240 input-method-keys
  export XDG_DATA_HOME=$work/im-timeout/xdg-data XDG_CACHE_HOME=$work/im-timeout/xdg-cache
  TOVRIK_DRIVER_SECONDS=420 driver_check input-method-timeout "$work/im-timeout/app" 450 input-method-keys
else
  fail "the input method: $(cat "$work/im/start.err")"
fi

[ "$failures" -eq 0 ]
