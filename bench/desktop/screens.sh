#!/usr/bin/env bash
# The window's screens drawn with and without GL compositing, compared pixel by pixel:
# the moments of screens.js (the boot splash, night and day title, settings dialog,
# start wipe, countdown, a question mid-typing, the explanation, the result) under Xvfb,
# each in a row (96 dpi, Xft.dpi 144, GDK_SCALE 2, the study mode "memorize", whose
# explanation stands under the question, and Wayland on weston's headless back end),
# once as built and once with WebKit's compositing forced. Prints, a moment and row
# each, how many pixels differ by more than the tolerance (anti-aliasing) and the box
# that holds them; the shots and the pictures of the differences stay in the folder it
# names. Asserts nothing.
#   bench/desktop/screens.sh [BUILD_DIR] [--fuzz PERCENT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
suite=$(cd "$here/../../tests/desktop" && pwd)

# The driver with screens.js in the row's folder DIR, with the settings given.
#   shoot_moments DIR ENV...
shoot_moments() {
  local dir=$1
  shift
  (cd "$dir/app" && env "$@" TOVRIK_SHOTS="$dir/shots" XDG_DATA_HOME="$dir/xdg-data" XDG_CACHE_HOME="$dir/xdg-cache" \
    NO_AT_BRIDGE=1 timeout 300 ./tovrik-desktop-driver "$suite/checks.js" "$here/screens.js" \
    >"$dir/driver.out" 2>"$dir/driver.err") || true
}

# Inside an X session of its own: a window manager, the row's scaling, the driver.
if [ "${1:-}" = --in-session ]; then
  dir=$2 dpi=$3
  shift 3
  openbox >/dev/null 2>&1 &
  wm=$!
  trap 'kill "$wm" 2>/dev/null' EXIT
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  [ -n "$dpi" ] && echo "Xft.dpi: $dpi" | xrdb -merge
  shoot_moments "$dir" "$@"
  exit 0
fi

# On Wayland: weston of its own, which lets its screenshot client shoot only with
# --debug, on a plain background and with no panel, whose clock would differ between
# shots. The window's place on the output is weston's choice, so each shot is cut to
# what is not background.
if [ "${1:-}" = --in-wayland ]; then
  dir=$2
  shift 2
  mkdir -m 700 "$dir/runtime"
  printf '[shell]\nbackground-color=0xffff00ff\npanel-position=none\n' >"$dir/weston.ini"
  export XDG_RUNTIME_DIR=$dir/runtime WAYLAND_DISPLAY=tovrik-screens GDK_BACKEND=wayland
  unset DISPLAY
  weston --backend=headless-backend.so --use-pixman --width=1920 --height=1200 --socket="$WAYLAND_DISPLAY" \
    --idle-time=0 --debug --config="$dir/weston.ini" >"$dir/weston.log" 2>&1 &
  compositor=$!
  trap 'kill "$compositor" 2>/dev/null' EXIT
  for _ in $(seq 600); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    sleep 0.1
  done
  shoot_moments "$dir" "$@"
  for shot in "$dir/shots"/*.png; do
    [ -f "$shot" ] && convert "$shot" -trim +repage "$shot"
  done
  exit 0
fi

build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
fuzz=8
[ "${1:-}" = --fuzz ] && fuzz=$2
driver=$build/tests/desktop/tovrik-desktop-driver
[ -x "$driver" ] || { echo "bench/desktop: $driver has not been built (make build)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tovrik-screens-XXXXXX")
echo "shots and differences in $work"

# name:Xft.dpi:setting:study mode:display server
rows=("96-dpi::::" "xft-dpi-144:144:::" "gdk-scale-2::GDK_SCALE=2::" "memorize:::memorize:" "wayland::::wayland")
for row in "${rows[@]}"; do
  IFS=: read -r name dpi setting study server <<<"$row"
  for mode in as-built accelerated; do
    dir=$work/$name/$mode
    mkdir -p "$dir/app/data" "$dir/shots"
    cp "$driver" "$dir/app/"
    printf '[game]\ncourse_file=list_semiconductor.json\nstudy_mode=%s\nrandom=false\nquestion_count=1\n' \
      "${study:-question}" >"$dir/app/data/setting.ini"
    vars=(NO_AT_BRIDGE=1)
    [ -n "$setting" ] && vars+=("$setting")
    [ "$mode" = accelerated ] && vars+=(WEBKIT_FORCE_COMPOSITING_MODE=1)
    if [ "$server" = wayland ]; then
      "$here/screens.sh" --in-wayland "$dir" "${vars[@]}" &
    else
      xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$here/screens.sh" --in-session "$dir" "$dpi" "${vars[@]}" &
    fi
  done
done
wait

printf '%-14s %-16s %10s  %s\n' row moment pixels "box of the differences (WxH+X+Y)"
for row in "${rows[@]}"; do
  name=${row%%:*}
  for dir in "$work/$name"/*; do
    report=$(grep -v '^Command executed with stdout: ' "$dir/driver.out" || true)
    [ "$report" = ok ] || echo "$name $(basename "$dir"): the moments stopped: $report"
  done
  for shot in "$work/$name/as-built/shots"/*.png; do
    moment=$(basename "$shot" .png)
    other=$work/$name/accelerated/shots/$moment.png
    [ -f "$other" ] || { printf '%-14s %-16s %10s\n' "$name" "$moment" "no shot"; continue; }
    pixels=$(compare -metric AE -fuzz "$fuzz%" "$shot" "$other" null: 2>&1 || true)
    mask=$work/$name/$moment-differences.png
    compare -fuzz "$fuzz%" "$shot" "$other" -compose src -highlight-color white -lowlight-color black "$mask" 2>/dev/null || true
    box=$(convert "$mask" -format '%@' info: 2>/dev/null || echo "-")
    [ "${pixels%% *}" = 0 ] && box=-
    printf '%-14s %-16s %10s  %s\n' "$name" "$moment" "$pixels" "$box"
  done
done
