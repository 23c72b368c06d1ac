#!/usr/bin/env bash
# The choice of the Node.js the project runs (scripts/node-env.sh), on stand-in machines:
# a PATH of the plain tools, stand-in node binaries that report a version, and a stand-in
# npm whose `pack` hands over a package built here, or fails as an unreachable registry
# does. Each case runs in a copy of the script under `set -euo pipefail`, as setup.sh does.
#   tests/setup/node-env.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tovrik-node-env-XXXXXX")
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
pass() { echo "ok - $1"; passed=$((passed + 1)); }
fail() { echo "not ok - $1"; failed=$((failed + 1)); }

. "$here/../../scripts/node-env.sh"
pinned=$tovrik_node_version

# The plain tools, and no node or npm among them.
mkdir -p "$work/tools"
for t in bash sh env cat cp mv rm ls mkdir mktemp chmod tar gzip uname sed grep head tail tr dirname; do
  ln -s "$(command -v "$t")" "$work/tools/$t"
done

# fake_node DIR VERSION: a node that reports VERSION.
fake_node() {
  mkdir -p "$1"
  printf '#!/bin/sh\necho %s\n' "$2" >"$1/node"
  chmod +x "$1/node"
}

# The stand-in npm: FAKE_NPM_SERVES is the version the served package's node reports,
# or "down" for an unreachable registry; every call, and the node it would run on, is
# written to FAKE_NPM_LOG.
mkdir -p "$work/npm"
cat >"$work/npm/npm" <<'EOF'
#!/bin/bash
echo "npm $* (node: $(command -v node))" >>"$FAKE_NPM_LOG"
case $1 in
  config) echo "http://registry.test/"; exit 0 ;;
  pack) ;;
  *) exit 1 ;;
esac
if [ "$FAKE_NPM_SERVES" = down ]; then
  echo "npm error code ECONNREFUSED"
  echo "npm error FetchError: request to http://registry.test/x failed, reason: connect ECONNREFUSED"
  exit 1
fi
for ((i = 1; i <= $#; i++)); do [ "${!i}" = --pack-destination ] && { j=$((i + 1)); dest=${!j}; }; done
mkdir -p "$dest/src/package/bin"
printf '#!/bin/sh\necho %s\n' "$FAKE_NPM_SERVES" >"$dest/src/package/bin/node"
chmod +x "$dest/src/package/bin/node"
echo licence >"$dest/src/package/LICENSE"
tar -czf "$dest/node-linux-x-1.tgz" -C "$dest/src" package
rm -rf "$dest/src"
echo node-linux-x-1.tgz
EOF
chmod +x "$work/npm/npm"

fake_node "$work/node18" v18.20.4
fake_node "$work/node22" v22.3.0
fake_node "$work/node20-other" v20.1.0
old=$work/node18/node

# run NAME PATH SERVES [SCRIPT]: SCRIPT (by default tovrik_node and what it settled on)
# in the project copy $work/NAME; sets out (all it printed) and status.
settle='tovrik_node; echo "settled: $(command -v node) $(node --version)"'
run() {
  local proj=$work/$1
  mkdir -p "$proj/scripts"
  cp "$here/../../scripts/node-env.sh" "$proj/scripts/"
  : >"$proj.npm.log"
  out=$(cd "$proj" && env -i PATH="$2" FAKE_NPM_SERVES="$3" FAKE_NPM_LOG="$proj.npm.log" \
    bash -c "set -euo pipefail; . scripts/node-env.sh; ${4:-$settle}" 2>&1)
  status=$?
}

# check NAME CONDITION...: passes when every condition holds, else names the case, the
# first condition that did not hold, and what the script printed.
check() {
  local name=$1 c; shift
  for c in "$@"; do
    if ! eval "$c"; then
      fail "$name: '$c' did not hold; printed: $(tr '\n' '|' <<<"$out")"
      return
    fi
  done
  pass "$name"
}
has() { grep -q -F -- "$1" <<<"$out"; }
npm_called() { [ -s "$work/$1.npm.log" ]; }
base=$work/tools:$work/npm

run new "$work/node22:$base" "v$pinned"
check "a new enough node on PATH is used and nothing is fetched" \
  '[ $status -eq 0 ]' 'has "settled: $work/node22/node v22.3.0"' '! npm_called new' '[ ! -e $work/new/.node ]'

run old "$work/node18:$base" "v$pinned"
check "an older node: the pinned build is fetched into .node and put first" \
  '[ $status -eq 0 ]' 'has "node: $work/old/.node/bin/node v$pinned"' 'has "settled: $work/old/.node/bin/node v$pinned"' \
  '[ -f $work/old/.node/LICENSE ]' '! ls -d $work/old/.node-fetch-* 2>/dev/null'
run old "$work/node18:$base" down
check "a build fetched before is used again without the registry" \
  '[ $status -eq 0 ]' 'has "settled: $work/old/.node/bin/node v$pinned"' '! npm_called old'
run old "$work/node18:$base" down 'tovrik_node; bash -c ". scripts/node-env.sh; tovrik_node; echo child: \$(command -v node)"'
check "a script started by one that settled the node keeps it and says nothing more" \
  '[ $status -eq 0 ]' 'has "child: $work/old/.node/bin/node"' '[ $(grep -c "^node: " <<<"$out") -eq 1 ]'

run down "$work/node18:$base" down
check "an older node and no registry: which version, where it looked, npm's cause" \
  '[ $status -eq 1 ]' 'has "needs Node.js ${pinned%%.*} or later"' 'has "node on PATH: $old reports v18.20.4"' \
  'has "none in $work/down/.node"' 'has "from http://registry.test/ failed: FetchError: request to"' \
  '! has settled' '! ls -d $work/down/.node* 2>/dev/null'

run none "$base" down
check "no node at all and no registry: the same message" \
  '[ $status -eq 1 ]' 'has "needs Node.js ${pinned%%.*} or later"' 'has "node on PATH: none"' 'has "failed: FetchError"'

run nonpm "$work/node18:$work/tools" "v$pinned"
check "an older node and no npm to fetch with" \
  '[ $status -eq 1 ]' 'has "node on PATH: $old reports v18.20.4"' 'has "no npm on PATH to fetch"'

run wrong "$work/node18:$base" v20.0.0
check "a fetched build that reports another version is not taken" \
  '[ $status -eq 1 ]' "has \"reports 'v20.0.0' instead of v\$pinned\"" '! ls -d $work/wrong/.node* 2>/dev/null'

# A build of another version in .node, first on PATH as the Makefile puts it.
mkdir -p "$work/other/.node/bin"
cp "$work/node20-other/node" "$work/other/.node/bin/node"
run other "$work/other/.node/bin:$work/node18:$base" "v$pinned"
check "a build of another version in .node is fetched anew, npm running on the machine's node" \
  '[ $status -eq 0 ]' 'has "settled: $work/other/.node/bin/node v$pinned"' \
  'grep -q "^npm pack .*(node: $old)" $work/other.npm.log'

echo "setup: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
