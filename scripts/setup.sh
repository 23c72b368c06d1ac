#!/usr/bin/env bash
# Everything a fresh machine needs before the build: Debian packages, a new enough
# Node.js, the pinned npm packages, and the outside page libraries copied into the page
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-apt.sh
# Before npm ci, so that npm too runs on the project's node.
. scripts/node-env.sh
tovrik_node

# npm ci is skipped when node_modules already matches the lock file, which keeps
# repeated `make` calls quick.
stamp=node_modules/.package-lock.json
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json node_modules/.tovrik-lock; then
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.tovrik-lock
fi

bash scripts/vendor.sh
