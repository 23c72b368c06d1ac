# A bounded wait for a visible top-level window by name, for bash scripts that source it:
#   wait_for_window PATTERN SECONDS
#       polls `xdotool search --onlyvisible --name PATTERN` until it names a window; prints
#       the first window id and returns 0. When SECONDS pass first it returns 1 and prints
#       a failure text that holds what the last query printed on its standard error.
#
# xdotool walks the root window's children with no X error handler of its own, so a
# window that goes away between the listing and the next query (WebKit makes short-lived
# ones of its own while a program starts) ends it with BadWindow. Such a crash says
# nothing about the window looked for: it is "not yet", like an empty answer. --sync is
# not used, as it would retry inside the very process that crashes. Each query has a
# bound of its own, so that a query stuck on the X connection cannot outlast the wait.
wait_for_window() {
  local pattern=$1 seconds=$2
  local deadline=$(($(date +%s) + seconds)) errors out status=none queries=0 left
  errors=$(mktemp "${TMPDIR:-/tmp}/window-wait-XXXXXX") || {
    echo "no visible window named '$pattern': no temporary file for the query's standard error"
    return 1
  }
  while :; do
    left=$((deadline - $(date +%s)))
    [ "$left" -gt 0 ] || break
    [ "$left" -gt 10 ] && left=10
    out=$(timeout "$left" xdotool search --onlyvisible --name "$pattern" 2>"$errors")
    status=$?
    queries=$((queries + 1))
    out=$(head -1 <<<"$out")
    if [ "$status" -eq 0 ] && [ -n "$out" ]; then
      rm -f "$errors"
      echo "$out"
      return 0
    fi
    sleep 0.2
  done
  local last
  last=$(tr -s '\n' ' ' <"$errors" 2>/dev/null | cut -c 1-300)
  rm -f "$errors"
  echo "no visible window named '$pattern' within $seconds s ($queries queries; the last one ended with status $status, its standard error: ${last:-empty})"
  return 1
}
