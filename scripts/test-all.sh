#!/usr/bin/env bash
# Runs every test suite of the project, each with its own runner and summary line,
# and fails when any of them fails. Suites that need a browser or a display start
# what they need themselves (headless Chromium, Xvfb).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
failed=()
. scripts/node-env.sh
tovrik_node || exit 1

run_suite() {
  local name=$1; shift
  echo "=== $name"
  if ! "$@"; then failed+=("$name"); fi
}

run_suite native ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
run_suite setup tests/setup/node-env.sh
# The runner's time-out bounds each test file as a whole (node 20 applies it to the
# file), so one stuck file cannot hold the run; the page harness bounds each test within
# it and names the one that ran out of time.
file_timeout_ms=1800000
if compgen -G "tests/engine/*.test.js" >/dev/null; then
  run_suite engine node --test --test-timeout=$file_timeout_ms tests/engine/
fi
if compgen -G "tests/page/*.test.js" >/dev/null; then
  run_suite page node --test --test-concurrency=1 --test-timeout=$file_timeout_ms tests/page/
fi
if [ -x tests/desktop/run.sh ]; then
  run_suite desktop tests/desktop/run.sh "$build"
fi

if [ ${#failed[@]} -ne 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
