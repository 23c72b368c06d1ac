#!/usr/bin/env bash
# The bounded window wait against a stand-in for xdotool on PATH, which answers each
# query from a plan: the answers the real one gives while a program starts (a BadWindow
# crash, an empty search, the window), one that never finds it, and one that hangs.
# Needs no X server. Prints one "ok - " / "not ok - " line a check.
#   tests/desktop/window-wait-test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-wait.sh"

failures=0
pass() { echo "ok - $1"; }
fail() { echo "not ok - $1"; failures=$((failures + 1)); }

fake=$(mktemp -d "${TMPDIR:-/tmp}/window-wait-test-XXXXXX")
trap 'rm -rf "$fake"' EXIT
# The plan has one answer a line, "STATUS|STDOUT|STDERR" (\n as a line break), used in
# turn; the last line answers every further query, and "hang" never answers. Queries
# are counted in $fake/queries. Only a search for visible windows by the name is
# answered (with --sync the real one crashes the same way): any other argument list is
# refused as a usage error.
cat >"$fake/xdotool" <<'EOF'
#!/usr/bin/env bash
count=$(($(cat "$FAKE_DIR/queries" 2>/dev/null || echo 0) + 1))
echo "$count" >"$FAKE_DIR/queries"
if [ "${*/ --sync/}" != "search --onlyvisible --name ^Tovrik\$" ]; then
  echo "fake xdotool: unexpected arguments: $*" >&2
  exit 2
fi
lines=$(wc -l <"$FAKE_DIR/plan")
line=$(sed -n "$((count < lines ? count : lines))p" "$FAKE_DIR/plan")
[ "$line" = hang ] && exec sleep 1000
IFS='|' read -r status out err <<<"$line"
[ -n "$out" ] && printf '%b\n' "$out"
[ -n "$err" ] && printf '%b\n' "${err//\[query\]/[query $count]}" >&2
exit "$status"
EOF
chmod +x "$fake/xdotool"
export FAKE_DIR=$fake PATH=$fake:$PATH

bad_window='X Error of failed request:  BadWindow (invalid Window parameter)\n  Major opcode of failed request:  15 (X_QueryTree)\n  Serial number of failed request:  [query]'

# Runs the wait with PLAN (lines) and a bound of SECONDS; sets printed, status, queries.
#   run_wait SECONDS PLAN...
run_wait() {
  local seconds=$1; shift
  printf '%s\n' "$@" >"$fake/plan"
  rm -f "$fake/queries"
  # A wait that overruns its bound by far ends here, with status 124.
  printed=$(timeout $((seconds + 60)) bash -c '. "$1"; wait_for_window "$2" "$3"' _ \
    "$here/window-wait.sh" '^Tovrik$' "$seconds")
  status=$?
  queries=$(cat "$fake/queries" 2>/dev/null || echo 0)
}

# The window is found after a crash and empty answers.
run_wait 60 "1||$bad_window" "1||" "0||" "0|4194310\n4194330|"
if [ "$status" -eq 0 ] && [ "$printed" = 4194310 ] && [ "$queries" -eq 4 ]; then
  pass "window wait: after a BadWindow crash and two empty answers it prints the first window id"
else
  fail "window wait: after a BadWindow crash and two empty answers: status $status, printed '$printed', $queries queries (wanted 0, '4194310', 4)"
fi

# A query that only ever crashes: the bounded failure names the last query's error.
run_wait 3 "1||$bad_window"
if [ "$status" -eq 1 ] && grep -qF "BadWindow (invalid Window parameter)" <<<"$printed" &&
  grep -qF "[query $queries]" <<<"$printed" && grep -qF "within 3 s" <<<"$printed"; then
  pass "window wait: a query that always crashes gives the bounded failure with the last query's error"
else
  fail "window wait: a query that always crashes: status $status, $queries queries, printed '$printed' (wanted 1 and the error of query $queries)"
fi

# A query that never returns: the wait still ends at its bound.
run_wait 3 hang
if [ "$status" -eq 1 ] && grep -qF "within 3 s" <<<"$printed"; then
  pass "window wait: a query that hangs ends at the bound"
else
  fail "window wait: a query that hangs: status $status, printed '$printed' (wanted 1 and the bounded failure)"
fi

[ "$failures" -eq 0 ]
