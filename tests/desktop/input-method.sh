# The real input method for the desktop suite: fcitx5 with anthy on a D-Bus session bus
# of its own, inside the X session of session.sh (which sources this file and provides
# wait_for and the pids array).
#   im_start FOLDER HOME_LIBRARY
#                     starts the bus and fcitx5 with their files under FOLDER, waits until
#                     fcitx5 answers with anthy in its group, and exports what GTK
#                     programs need to use it; fails with a message on standard error.
#                     HOME_LIBRARY is the suite's tovrik-desktop-home module, which makes
#                     fcitx5's home FOLDER/home.
#   im_fresh_windows NAME DRIVER FOLDER COUNT SCENARIO [NAME=VALUE...]
#                     runs SCENARIO (after checks.js and input-method-keys.js) in COUNT
#                     fresh windows, each a DRIVER process of its own with data and cache
#                     folders of its own under FOLDER and the settings after SCENARIO in
#                     its environment; one check NAME (the caller's pass and fail) that
#                     names every trial that failed and how many did.

# The bus starts nothing by itself: without service folders no second fcitx5 (with the
# user's own profile) can be activated behind the test's back.
im_bus_config() {
  cat <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

# Direct input and anthy, Ctrl+Space switching between them; anthy is on in every new
# input context, as for a player who set it so.
im_profile() {
  cat <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=anthy

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=anthy
Layout=

[GroupOrder]
0=Default
EOF
}

im_config() {
  cat <<'EOF'
[Hotkey/TriggerKeys]
0=Control+space

[Behavior]
ActiveByDefault=True
ShareInputState=No
ShowInputMethodInformation=False
EOF
}

im_has_anthy() {
  dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
    org.fcitx.Fcitx.Controller1.InputMethodGroupInfo string:Default 2>/dev/null | grep -q '"anthy"'
}

im_start() {
  local dir=$1 home_library=$2
  if [ ! -f "$home_library" ]; then
    echo "no $home_library: the desktop suite's helpers have not been built" >&2
    return 1
  fi
  mkdir -p "$dir/config/fcitx5/conf" "$dir/data" "$dir/home"
  im_profile >"$dir/config/fcitx5/profile"
  im_config >"$dir/config/fcitx5/config"
  im_bus_config "$dir/bus" >"$dir/bus.conf"
  dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$dir/dbus.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
  if ! wait_for 100 dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId; then
    echo "the private D-Bus session did not start: $(tail -3 "$dir/dbus.log")" >&2
    return 1
  fi
  # Anthy keeps what it learns in the home that the password database names, whatever
  # HOME says; the module makes that FOLDER/home, so the account's own home stays
  # untouched and every run starts from the same empty record.
  LD_PRELOAD=$home_library HOME=$dir/home XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data \
    fcitx5 --disable=wayland,waylandim,notificationitem,kimpanel,clipboard,fcitx4frontend,ibusfrontend,xim \
    >"$dir/fcitx5.log" 2>&1 &
  pids+=($!)
  if ! wait_for 300 im_has_anthy; then
    echo "fcitx5 did not come up with anthy: $(tail -5 "$dir/fcitx5.log")" >&2
    return 1
  fi
  export GTK_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
}

im_fresh_windows() {
  local name=$1 driver=$2 dir=$3 count=$4 scenario=$5
  shift 5
  local here trial report status failed=0 reports=''
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$dir/app"
  cp "$driver" "$dir/app/"
  for ((trial = 1; trial <= count; trial++)); do
    mkdir -p "$dir/$trial"
    report=$(cd "$dir/app" && env XDG_DATA_HOME="$dir/$trial/xdg-data" XDG_CACHE_HOME="$dir/$trial/xdg-cache" "$@" \
      timeout 120 ./"$(basename "$driver")" "$here/checks.js" "$here/input-method-keys.js" "$here/$scenario.js" \
      2>>"$dir/$trial/driver.err")
    status=$?
    report=$(grep -v '^Command executed with stdout: ' <<<"$report")
    if [ "$status" -ne 0 ] || [ "$report" != ok ]; then
      failed=$((failed + 1))
      reports+=" trial $trial (status $status): $(echo "$report" | paste -s -d ';')."
    fi
  done
  if [ "$failed" -eq 0 ]; then
    pass "$name: $scenario in $count fresh windows"
  else
    fail "$name: $scenario failed in $failed of $count fresh windows:$reports"
  fi
}
