#!/usr/bin/env bash
# Runs on an X server of run.sh's own (started with -noreset, so that the resources
# set here outlive the clients that set them): the window under the desktop's text
# scalings, each with the setting a user would make, the texts of a game under the
# font DPIs of 100 to 200 %, and the input method's candidate window under one of
# them. Prints one "ok - " / "not ok - " line a check.
#   scaling.sh BUILD_DIR WORK_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$2/scaling
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

failures=0
pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; failures=$((failures + 1)); }
wait_for() {
  local tenths=$1; shift
  local i
  for ((i = 0; i < tenths; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}
export NO_AT_BRIDGE=1

openbox >/dev/null 2>&1 &
pids+=($!)
wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

# Sets the X resource Xft.dpi (GTK's font DPI where no settings daemon runs), or with
# no value removes it; reads it back, since a server that reset would have lost it.
set_xft_dpi() {
  if [ -z "$1" ]; then
    xrdb -remove
    ! xrdb -query | grep -q '^Xft.dpi:'
  else
    echo "Xft.dpi: $1" | xrdb -merge
    xrdb -query | grep -q "^Xft.dpi:[[:space:]]*$1\$"
  fi
}

# The folder of the row NAME.
row_dir() { echo "$work/$(tr -c 'a-zA-Z0-9\n' '-' <<<"$1")"; }

# Runs the driver with SCENARIO in a folder of its own, under the text scaling NAME
# set by XFT_DPI (empty: none) and the environment settings after them.
#   scaled_check NAME XFT_DPI SCENARIO SECONDS SHARED ENV...
scaled_check() {
  local name=$1 dpi=$2 scenario=$3 seconds=$4 shared=$5
  shift 5
  local dir report status scripts=("$here/checks.js")
  dir=$(row_dir "$name")
  mkdir -p "$dir/app"
  cp "$build/tests/desktop/tovrik-desktop-driver" "$dir/app/"
  if ! set_xft_dpi "$dpi"; then
    fail "$name: Xft.dpi $dpi is not among the X resources: $(xrdb -query | tr '\n' ' ')"
    return
  fi
  local part
  for part in $shared; do scripts+=("$here/$part.js"); done
  report=$(cd "$dir/app" && env XDG_DATA_HOME="$dir/xdg-data" XDG_CACHE_HOME="$dir/xdg-cache" TOVRIK_SCALING="$name" "$@" \
    timeout "$seconds" ./tovrik-desktop-driver "${scripts[@]}" "$here/$scenario.js" 2>>"$dir/driver.err")
  status=$?
  report=$(grep -v '^Command executed with stdout: ' <<<"$report")
  if [ "$status" -eq 0 ] && [ "$report" = ok ]; then
    pass "$name: $scenario"
  else
    fail "$name: $scenario (status $status): $(echo "$report" | tr '\n' ';') $(grep -v -i dbus "$dir/driver.err" | tail -c 300)"
  fi
}

# A row that also plays a game (one question of the fixed course in text-lines-data/),
# in which every text keeps the lines it takes at 96 dpi.
#   game_row NAME XFT_DPI ZOOM
game_row() {
  mkdir -p "$(row_dir "$1")/app/data"
  cp "$here"/text-lines-data/* "$(row_dir "$1")/app/data/"
  scaled_check "$1" "$2" scaling 450 "viewports text-lines-at-96 text-lines" TOVRIK_WINDOW_ZOOM="$3" \
    TOVRIK_DRIVER_SECONDS=420
}

# The screen is 1920 x 1200: the rows up to GDK_SCALE 2 fit on it, Xft.dpi 288 does not.
# The font DPIs of the text scalings of 100 to 200 % play a game.
game_row "96 dpi" "" 1
game_row "Xft.dpi 120" 120 1.25
game_row "Xft.dpi 144" 144 1.5
game_row "Xft.dpi 168" 168 1.75
game_row "Xft.dpi 192" 192 2
scaled_check "GDK_DPI_SCALE 1.25" "" scaling 200 viewports TOVRIK_WINDOW_ZOOM=1.25 GDK_DPI_SCALE=1.25
scaled_check "GDK_SCALE 2" "" scaling 200 viewports TOVRIK_WINDOW_ZOOM=2 GDK_SCALE=2
scaled_check "Xft.dpi 288, larger than the screen" 288 scaling 200 viewports TOVRIK_WINDOW_ZOOM=fit

# ---- the candidate window at Xft.dpi 144: the real input method (input-method.sh),
# settings for one question of list_semiconductor.json, as in session.sh
source "$here/input-method.sh"
im_row="Xft.dpi 144, the input method"
mkdir -p "$(row_dir "$im_row")/app/data"
cat >"$(row_dir "$im_row")/app/data/setting.ini" <<'INI'
[audio]
bgm_volume=0.1
effect_volume=1
key_volume=2

[game]
course_file=list_semiconductor.json
study_mode=question
random=false
question_count=1
INI
if im_start "$work/im-daemon" "$build/tests/desktop/libtovrik-desktop-home.so" 2>"$work/im-start.err"; then
  # Fresh windows, the field given the focus as the title appears, a reading typed at
  # once; first, before a scenario commits what anthy learns from.
  fresh_row="GDK_SCALE 2, the input method"
  if set_xft_dpi ""; then
    im_fresh_windows "$fresh_row" "$build/tests/desktop/tovrik-desktop-driver" "$(row_dir "$fresh_row")" 10 \
      input-method-first-conversion GDK_SCALE=2
  else
    fail "$fresh_row: Xft.dpi is still among the X resources: $(xrdb -query | tr '\n' ' ')"
  fi
  mkdir -p "$build/artifacts/scaled"
  scaled_check "$im_row" 144 input-method-candidates 240 input-method-keys \
    TOVRIK_SHOTS="$build/artifacts/scaled"
else
  fail "the input method at Xft.dpi 144: $(cat "$work/im-start.err")"
fi

[ "$failures" -eq 0 ]
