#!/usr/bin/env bash
# The soak's measurement after a game, run by the desktop driver (whose process is
# this script's parent): the proportional set size (PSS) of the driver itself, the host
# of the window, and of its WebKit web and network processes, from their smaps_rollup.
# Appends "GAME WEB_KB HOST_KB NETWORK_KB WEB_PROCESSES" to the file TOVRIK_SOAK_OUT.
#   soak-measure.sh GAME
set -uo pipefail
game=$1
host=$PPID

pss_kb() {
  awk '/^Pss:/ { print $2; found = 1 } END { if (!found) print 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0
}

# Every process below the host: WebKit may start its processes through a sandbox.
declare -A parent
for stat in /proc/[0-9]*/stat; do
  pid=${stat#/proc/}
  pid=${pid%/stat}
  line=$(cat "$stat" 2>/dev/null) || continue
  # The name in parentheses may hold spaces; the parent follows the state after it.
  rest=${line##*) }
  read -r _ ppid _ <<<"$rest"
  parent[$pid]=$ppid
done
below_host() {
  local pid=$1 hops
  for ((hops = 0; hops < 32; hops++)); do
    pid=${parent[$pid]:-0}
    [ "$pid" = "$host" ] && return 0
    [ "$pid" -le 1 ] && return 1
  done
  return 1
}

web=0 network=0 webs=0
for pid in "${!parent[@]}"; do
  below_host "$pid" || continue
  program=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -1)
  case ${program##*/} in
    WebKitWebProcess) web=$((web + $(pss_kb "$pid"))); webs=$((webs + 1)) ;;
    WebKitNetworkProcess) network=$((network + $(pss_kb "$pid"))) ;;
  esac
done
if [ "$webs" -eq 0 ]; then
  echo "no web process below the host $host"
  exit 1
fi
echo "$game $web $(pss_kb "$host") $network $webs" >>"$TOVRIK_SOAK_OUT"
