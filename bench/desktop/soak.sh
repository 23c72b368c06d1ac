#!/usr/bin/env bash
# Memory over a long sitting: N whole games in the real window under Xvfb, typed with
# real keys (xdotool) by the desktop driver into a three-question course of the data
# folder, with clears, retries, time-outs and exits. After each game the PSS of the web
# process(es), the host (the driver, which opens the window as the program does) and
# the network process, then each one's growth per game after the first two (least
# squares), with the web processes' PSS split into anonymous, file-backed and shared
# memory. Prints the table; asserts nothing.
#   bench/desktop/soak.sh [BUILD_DIR] [--games N] [--collect]
# The web process collects its JavaScript garbage only when its own heap has grown, and
# the audio nodes of each key click and scene weigh little there: in a sitting where no
# collection comes, their native memory counts as growth (about 4 MB a game here), and
# one that comes gives it back at once. --collect makes the web process collect once a
# second, so the figure is the memory the page really keeps.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
suite=$(cd "$here/../../tests/desktop" && pwd)

# Inside the X session: a window manager, then the driver with the soak's games.
if [ "${1:-}" = --in-session ]; then
  work=$2
  openbox >/dev/null 2>&1 &
  wm=$!
  driver=
  trap 'kill $driver "$wm" 2>/dev/null' EXIT
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  (cd "$work/app" && exec ./tovrik-desktop-driver "$suite/checks.js" "$here/soak.js" \
    >"$work/driver.out" 2>"$work/driver.err") &
  driver=$!
  . "$suite/window-wait.sh"
  if ! found=$(wait_for_window '^Tovrik$' 120); then
    echo "soak: $found"
    exit 1
  fi
  wait "$driver" && status=0 || status=$?
  driver=
  report=$(grep -v '^Command executed with stdout: ' "$work/driver.out" || true)
  if [ "$status" -ne 0 ] || [ "$report" != ok ]; then
    echo "soak: the games stopped (driver status $status): $report"
    grep -v -i dbus "$work/driver.err" | tail -5
  fi
  exit 0
fi

build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
games=20
collect=false
while [ $# -gt 0 ]; do
  case $1 in
    --games) games=$2; shift 2 ;;
    --collect) collect=true; shift ;;
    *) echo "usage: bench/desktop/soak.sh [BUILD_DIR] [--games N] [--collect]"; exit 2 ;;
  esac
done
driver=$build/tests/desktop/tovrik-desktop-driver
[ -x "$driver" ] || { echo "bench/desktop: $driver has not been built (make build)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tovrik-soak-XXXXXX")
trap 'rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work"; }' EXIT
mkdir -m 700 "$work/runtime" "$work/tmp"
mkdir -p "$work/app/data"
cp "$driver" "$work/app/"
cat >"$work/app/data/setting.ini" <<'INI'
[audio]
bgm_volume=0.1
effect_volume=1
key_volume=2

[game]
course_file=list_general.json
study_mode=question
random=false
question_count=3
INI
cat >"$work/app/data/list_general.json" <<'JSON'
{
  "schemaVersion": 1,
  "id": "tovrik-soak",
  "version": "1.0.0",
  "title": "長時間",
  "timer": { "limitSeconds": 20, "mode": "normal", "answerBonusSeconds": 5 },
  "allowRetry": true,
  "random": false,
  "lessons": [
    { "id": "001", "target": "寿司", "reading": "すし", "detail": "酢飯に魚などを合わせた料理です。" },
    { "id": "002", "target": "猫", "reading": "ねこ" },
    { "id": "003", "target": "山", "reading": "やま", "detail": "周りより高く盛り上がった土地です。" }
  ]
}
JSON
: >"$work/memory"

export XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp
export XDG_DATA_HOME=$work/xdg-data XDG_CACHE_HOME=$work/xdg-cache XDG_CONFIG_HOME=$work/xdg-config
export NO_AT_BRIDGE=1
# JavaScriptCore reads its options from the environment, which the web process inherits.
if $collect; then
  export JSC_collectContinuously=1 JSC_collectContinuouslyPeriodMS=1000
fi
export TOVRIK_SOAK_GAMES=$games TOVRIK_SOAK_OUT=$work/memory TOVRIK_SOAK_MEASURE=$here/soak-measure.sh
export TOVRIK_DRIVER_SECONDS=$((games * 180 + 300))
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$here/soak.sh" --in-session "$work"

awk -v games="$games" -v collect="$collect" '
  { n++; g[n] = $1; web[n] = $2 / 1024; host[n] = $3 / 1024; net[n] = $4 / 1024; webs[n] = $5
    anon[n] = $6 / 1024; file[n] = $7 / 1024; shmem[n] = $8 / 1024 }
  function slope(v,   i, sx, sy, sxx, sxy, m) {
    for (i = 3; i <= n; i++) { m++; sx += g[i]; sy += v[i]; sxx += g[i] * g[i]; sxy += g[i] * v[i] }
    if (m < 2) return "-"
    return sprintf("%+.1f", (m * sxy - sx * sy) / (m * sxx - sx * sx))
  }
  END {
    printf "%5s %12s %12s %12s   %s\n", "game", "web MB", "host MB", "network MB", "web: anonymous / file / shared MB"
    for (i = 1; i <= n; i++)
      printf "%5d %12.1f %12.1f %12.1f   %.1f / %.1f / %.1f%s\n", g[i], web[i], host[i], net[i], anon[i], file[i], shmem[i],
        (webs[i] > 1 ? "  (" webs[i] " web processes)" : "")
    printf "%5s %12s %12s %12s   %s / %s / %s\n", "MB/game", slope(web), slope(host), slope(net), slope(anon), slope(file), slope(shmem)
    if (n >= 2) printf "web process after game %d: %+.1f MB against its figure after game 2\n", g[n], web[n] - web[2]
    if (n < games) printf "only %d of %d games were measured\n", n, games
    print (collect == "true" ? "garbage collected once a second in the web process" : "garbage collected when the web process chooses (--collect: once a second)")
    print "goals: under 5 MB a game (games 3 on); web within 150 MB of game 2 after 20 games"
  }' "$work/memory"
