#!/usr/bin/env bash
# Starts the desktop program when it has been built and a display is there;
# otherwise serves the page folder so the game runs in a plain browser.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -x "$build/tovrik" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/tovrik"
fi
if [ -x "$build/tovrik" ]; then
  echo "no display: serving the game for a plain browser instead" >&2
fi
. scripts/node-env.sh
tovrik_node
exec node scripts/serve.js dist
