#!/usr/bin/env bash
# The window on Wayland: weston's headless back end in a runtime folder of this run's
# own, with the desktop settings schema in reach and out of it (GTK then knows no font
# DPI), and with a text scaling factor in the desktop's settings (GNOME's Large Text),
# changed while the game runs, and one under which a game's texts keep the lines they
# take at 96 dpi. The settings are dconf's, in a configuration folder and on a D-Bus
# session bus of this run's own. Prints one "ok - " / "not ok - " line a check.
#   wayland.sh BUILD_DIR WORK_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$2/wayland
failures=0
pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; failures=$((failures + 1)); }

mkdir -p "$work/nowhere" "$work/config" "$work/services"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config NO_AT_BRIDGE=1
export GDK_BACKEND=wayland WAYLAND_DISPLAY=tovrik-wayland
unset DISPLAY
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; wait 2>/dev/null' EXIT

# The bus can start dconf's service and nothing else.
cp /usr/share/dbus-1/services/ca.desrt.dconf.service "$work/services/"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
for ((i = 0; i < 100; i++)); do [ -S "$work/bus" ] && break; sleep 0.1; done

# The output is large enough for the window at 1.5.
weston --backend=headless-backend.so --use-pixman --width=1920 --height=1200 --socket="$WAYLAND_DISPLAY" \
  --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for ((i = 0; i < 600; i++)); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
if [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
  fail "weston did not open its socket: $(tail -5 "$work/weston.log" | tr '\n' ' ')"
  exit 1
fi

# Runs the driver in a folder of its own with the desktop's text scaling factor FACTOR
# and the environment settings given, for SECONDS at most, with the SHARED scripts
# between checks.js and wayland-scaling.js. With text-lines.js among them, the folder
# holds the game's data for it and the row plays a game.
#   wayland_check NAME FACTOR SECONDS SHARED ENV...
wayland_check() {
  local name=$1 factor=$2 seconds=$3 shared=$4 dir report status part checked
  local scripts=("$here/checks.js")
  shift 4
  checked="the title screen, the window's size, both viewports and the clock as designed"
  if ! gsettings set org.gnome.desktop.interface text-scaling-factor "$factor" 2>>"$work/gsettings.err"; then
    fail "$name: the text scaling factor $factor could not be set: $(tail -3 "$work/gsettings.err")"
    return
  fi
  dir=$work/$(tr -c 'a-zA-Z0-9\n' '-' <<<"$name")
  mkdir -p "$dir/app"
  cp "$build/tests/desktop/tovrik-desktop-driver" "$dir/app/"
  for part in $shared; do scripts+=("$here/$part.js"); done
  if [[ " $shared " == *" text-lines "* ]]; then
    mkdir -p "$dir/app/data"
    cp "$here"/text-lines-data/* "$dir/app/data/"
    checked+=", every text of a game on the lines it takes at 96 dpi"
  fi
  report=$(cd "$dir/app" && env XDG_DATA_HOME="$dir/xdg-data" XDG_CACHE_HOME="$dir/xdg-cache" TOVRIK_SCALING="$name" "$@" \
    timeout "$seconds" ./tovrik-desktop-driver "${scripts[@]}" "$here/wayland-scaling.js" 2>>"$dir/driver.err")
  status=$?
  report=$(grep -v '^Command executed with stdout: ' <<<"$report")
  if [ "$status" -eq 0 ] && [ "$report" = ok ]; then
    pass "$name: $checked"
  else
    fail "$name (status $status): $(echo "$report" | tr '\n' ';') $(grep -v -i dbus "$dir/driver.err" | tail -c 300)"
  fi
}

wayland_check "Wayland" 1 200 viewports TOVRIK_WINDOW_ZOOM=1
wayland_check "Wayland, no desktop settings schema" 1.25 200 viewports TOVRIK_WINDOW_ZOOM=1 XDG_DATA_DIRS="$work/nowhere"
wayland_check "Wayland, text scaling factor 1.25, then 1.5 while the game runs" 1.25 200 viewports TOVRIK_WINDOW_ZOOM=1.25 \
  TOVRIK_CHANGED_ZOOM=1.5
wayland_check "Wayland, text scaling factor 1.5" 1.5 450 "viewports text-lines-at-96 text-lines" TOVRIK_WINDOW_ZOOM=1.5 \
  TOVRIK_DRIVER_SECONDS=420

[ "$failures" -eq 0 ]
