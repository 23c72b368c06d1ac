# The Node.js that every suite and script of the project runs. Sourced by the scripts;
# `tovrik_node` puts a node of at least the pinned major version first on PATH, or says
# why it cannot and returns 1.
#
# A machine whose node is new enough uses it as it is. Where it is older or missing
# (Debian 12 carries only Node.js 18), the official build of the pinned version comes
# from the npm registry, where it is published as a package per processor, into .node/
# of the project, and is used from there on later runs.

tovrik_node_version=20.20.2
tovrik_node_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.node

# Prints the version a node binary reports (v20.20.2), or nothing when it does not run.
_tovrik_node_reports() {
  if [ -x "$1" ]; then "$1" --version 2>/dev/null | head -n 1 || true; fi
}

# Prints the first node in the folders of a PATH-like list, or nothing.
_tovrik_node_find() {
  local dir
  local -a dirs
  IFS=: read -r -a dirs <<<"$1"
  for dir in "${dirs[@]}"; do
    if [ -n "$dir" ] && [ -f "$dir/node" ] && [ -x "$dir/node" ]; then
      echo "$dir/node"
      return 0
    fi
  done
}

# Prints the major number of a version such as v20.20.2, or nothing.
_tovrik_node_major() {
  local v=${1#v}
  v=${v%%.*}
  case $v in '' | *[!0-9]*) ;; *) echo "$v" ;; esac
}

_tovrik_node_fail() {
  {
    echo "tovrik needs Node.js ${tovrik_node_version%%.*} or later and has none:"
    local line
    for line in "$@"; do echo "  $line"; done
    echo "  Put a Node.js ${tovrik_node_version%%.*} or later first on PATH, or let npm reach the npm registry, and run again."
  } >&2
  return 1
}

# Fetches the pinned build for this processor into .node/ (its bin/node, with its
# licence); prints one line on what failed, and returns 1, when it cannot.
_tovrik_node_fetch() {
  local arch
  case $(uname -m) in
    x86_64 | amd64) arch=x64 ;;
    aarch64 | arm64) arch=arm64 ;;
    *) echo "no official Node.js build for this processor ($(uname -m))"; return 1 ;;
  esac
  local package=node-linux-$arch@$tovrik_node_version
  if ! command -v npm >/dev/null 2>&1; then
    echo "no npm on PATH to fetch $package with"
    return 1
  fi
  local registry
  registry=$(npm config get registry 2>/dev/null || true)
  echo "fetching $package from the npm registry ($registry) into $tovrik_node_dir" >&2
  # Unpacked next to its place, so that the move into place is a rename and an
  # interrupted fetch never leaves a half-written .node/.
  local tmp
  tmp=$(mktemp -d "$tovrik_node_dir-fetch-XXXXXX") || { echo "cannot make a folder beside $tovrik_node_dir"; return 1; }
  if ! (cd "$tmp" && npm pack --loglevel=error --pack-destination "$tmp" "$package") >"$tmp/pack.log" 2>&1; then
    # npm's first words on the cause, past its code lines (ECONNREFUSED, ETARGET, ...).
    local said
    said=$(grep -E '^npm (error|ERR!) ' "$tmp/pack.log" | grep -v -E '^npm (error|ERR!) (code|syscall|errno) ' |
      head -n 1 | sed -E 's/^npm (error|ERR!) //' || true)
    echo "fetching $package from $registry failed: ${said:-$(tail -n 1 "$tmp/pack.log")}"
    rm -rf "$tmp"
    return 1
  fi
  local tarball
  tarball=$(ls "$tmp"/*.tgz 2>/dev/null | head -n 1 || true)
  if [ -z "$tarball" ]; then
    echo "npm pack of $package left no package: $(tail -n 1 "$tmp/pack.log")"
    rm -rf "$tmp"
    return 1
  fi
  if ! tar -xzf "$tarball" -C "$tmp" package/bin/node package/LICENSE 2>"$tmp/tar.log"; then
    echo "the package $package has no bin/node: $(head -c 300 "$tmp/tar.log")"
    rm -rf "$tmp"
    return 1
  fi
  local got
  got=$(_tovrik_node_reports "$tmp/package/bin/node")
  if [ "$got" != "v$tovrik_node_version" ]; then
    echo "the fetched $tmp/package/bin/node reports '${got:-nothing}' instead of v$tovrik_node_version"
    rm -rf "$tmp"
    return 1
  fi
  rm -rf "$tovrik_node_dir"
  if ! mv "$tmp/package" "$tovrik_node_dir"; then
    echo "cannot move the fetched build into $tovrik_node_dir"
    rm -rf "$tmp"
    return 1
  fi
  rm -rf "$tmp"
}

tovrik_node() {
  local own=$tovrik_node_dir/bin
  # A script started by one that has settled the node already finds it first on PATH.
  if [ -n "${TOVRIK_NODE_USED:-}" ] && [ "$(command -v node 2>/dev/null)" = "$TOVRIK_NODE_USED" ]; then
    return 0
  fi
  # The machine's own PATH, without the project's folder (the Makefile puts it first).
  local path=":$PATH:"
  path=${path//:$own:/:}
  path=${path#:}
  path=${path%:}

  local node= version= own_version=
  own_version=$(_tovrik_node_reports "$own/node")
  if [ "$own_version" = "v$tovrik_node_version" ]; then
    version=$own_version
    node=$own/node
    path=$own:$path
  else
    local found= machine=
    found=$(_tovrik_node_find "$path")
    if [ -n "$found" ]; then
      version=$(_tovrik_node_reports "$found")
      machine="node on PATH: $found reports ${version:-nothing}"
    else
      machine="node on PATH: none (PATH=$path)"
    fi
    local major=
    major=$(_tovrik_node_major "$version")
    if [ -n "$found" ] && [ -n "$major" ] && [ "$major" -ge "${tovrik_node_version%%.*}" ]; then
      node=$found
    else
      local own_state="the project's own build: none in $tovrik_node_dir"
      if [ -e "$own/node" ]; then
        own_state="the project's own build: $own/node reports ${own_version:-nothing}, not v$tovrik_node_version"
      fi
      local why
      # npm runs on the first node of PATH: never on a broken build of the project's own.
      if ! why=$(PATH=$path; _tovrik_node_fetch); then
        _tovrik_node_fail "$machine" "$own_state" "$why"
        return 1
      fi
      node=$own/node
      version=v$tovrik_node_version
      path=$own:$path
    fi
  fi
  export PATH=$path TOVRIK_NODE_USED=$node
  echo "node: $node $version" >&2
}
