#!/usr/bin/env bash
# The soak's measurement after a game, run by the desktop driver (whose process is
# this script's parent): the proportional set size (PSS) of the driver itself, the host
# of the window, and of its WebKit web and network processes, from their smaps_rollup.
# The web processes' PSS is also split into its anonymous, file-backed and shared-memory
# parts: fonts and other mapped files count in the second, painted tiles in the third.
# Appends "GAME WEB_KB HOST_KB NETWORK_KB WEB_PROCESSES WEB_ANON_KB WEB_FILE_KB WEB_SHMEM_KB"
# to the file TOVRIK_SOAK_OUT.
#   soak-measure.sh GAME
set -uo pipefail
game=$1
host=$PPID

pss_kb() {
  pss_part_kb "$1" Pss
}

pss_part_kb() {
  awk -v field="$2:" '$1 == field { print $2; found = 1 } END { if (!found) print 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0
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

web=0 network=0 webs=0 anon=0 file=0 shmem=0
for pid in "${!parent[@]}"; do
  below_host "$pid" || continue
  program=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -1)
  case ${program##*/} in
    WebKitWebProcess)
      web=$((web + $(pss_kb "$pid"))); webs=$((webs + 1))
      anon=$((anon + $(pss_part_kb "$pid" Pss_Anon)))
      file=$((file + $(pss_part_kb "$pid" Pss_File)))
      shmem=$((shmem + $(pss_part_kb "$pid" Pss_Shmem)))
      ;;
    WebKitNetworkProcess) network=$((network + $(pss_kb "$pid"))) ;;
  esac
done
if [ "$webs" -eq 0 ]; then
  echo "no web process below the host $host"
  exit 1
fi
echo "$game $web $(pss_kb "$host") $network $webs $anon $file $shmem" >>"$TOVRIK_SOAK_OUT"
