#!/usr/bin/env bash
# Installs what is missing (Debian packages, then npm packages) and builds.
# Safe to run again: it only installs or rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { printf '\n==> %s\n' "$*"; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# [desktop] packages are whole desktops the tests start; only what they
# need comes, without the packages a desktop recommends.
packages=$(grep -v '\[desktop\]' tools/apt-packages.txt | sed -e 's/#.*//' | xargs)
desktop_packages=$(grep '\[desktop\]' tools/apt-packages.txt | sed -e 's/#.*//' | xargs)
missing_of() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf '%s\n' "$p"
  done
}
mapfile -t missing < <(missing_of $packages)
mapfile -t missing_desktops < <(missing_of $desktop_packages)
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_desktops[@]} -gt 0 ]; then
  as_root apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  say "Installing Debian packages: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
if [ ${#missing_desktops[@]} -gt 0 ]; then
  say "Installing desktops for the tests: ${missing_desktops[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing_desktops[@]}"
fi
if [ ${#missing[@]} -eq 0 ] && [ ${#missing_desktops[@]} -eq 0 ]; then
  say "Debian packages: all present"
fi

# Node.js: the build needs 20.19 or newer, and Debian 12's own is 18. When the
# machine has none that new (with npm), the Linux build of Node.js published
# on the npm registry and npm itself are fetched by npm (Debian's own, installed
# for this when there is none), so the user's npm configuration (a mirror, a
# proxy) applies; they are checked against the digests below and unpacked into
# build/node; nothing is installed into the system.
NODE_VERSION=22.24.0  # registry package node-linux-<arch>
NPM_VERSION=10.9.11   # registry package npm
declare -A NODE_SHA512=(
  [x64]=bd960f941dc8bede095da8f8fc9c90cb714e80bf01ac4c04a0d3218c3039360cdf92eba862adda948e358ea7403233976d3a7551ce262ed914e1824579590a23
  [arm64]=f909eb171c3d051d7fb9c66a633d2f0e1813277b701ba342d30df3cce55175e26f486804d3db7e1564734f3d8844bd9e354918c76d96168036f032aa7bd98b1e
)
NPM_SHA512=3da90f8750d59cdb9ac567a167d74341cbc1026a49abb9271e20d62864b14f9f15d757035426732e1d8dfa98cc51a4f668a6e3cdfa5b82d73c31731e80dec88c
local_node="$PWD/build/node"

node_is_new_enough() {
  command -v node >/dev/null && command -v npm >/dev/null &&
    node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'
}

# Fetches one package's tarball with `npm pack` into a folder and checks its
# digest; prints the tarball's path.
fetch_from_registry() {  # name version sha512-hex folder
  local name
  name=$(cd "$4" && npm pack --silent "$1@$2" | tail -n 1) || return 1
  if [ "$(sha512sum "$4/$name" | cut -d' ' -f1)" != "$3" ]; then
    echo "error: $1@$2 from the registry does not match the digest tools/setup.sh expects" >&2
    return 1
  fi
  printf '%s\n' "$4/$name"
}

fetch_node() {
  local arch
  case "$(uname -m)" in
    x86_64) arch=x64 ;;
    aarch64) arch=arm64 ;;
    *) echo "error: no Node.js build for $(uname -m); install Node.js 20.19 or newer with npm" >&2; return 1 ;;
  esac
  work=$(mktemp -d "$PWD/build/node-download.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  if ! command -v npm >/dev/null; then
    say "Installing Debian's npm to fetch Node.js with"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm
  fi
  local node_tgz npm_tgz
  node_tgz=$(fetch_from_registry "node-linux-$arch" "$NODE_VERSION" "${NODE_SHA512[$arch]}" "$work")
  npm_tgz=$(fetch_from_registry npm "$NPM_VERSION" "$NPM_SHA512" "$work")
  mkdir -p "$work/node/lib/node_modules/npm"
  tar -xzf "$node_tgz" -C "$work/node" --strip-components=1 --no-same-owner
  tar -xzf "$npm_tgz" -C "$work/node/lib/node_modules/npm" --strip-components=1 --no-same-owner
  # npm and npx run by the node beside them, which also comes first on the
  # PATH of what they start (vite, tsc), also when called from a later build.
  local tool
  for tool in npm npx; do
    printf '%s\n' '#!/bin/sh' 'here=$(dirname "$(readlink -f "$0")")' \
      "PATH=\"\$here:\$PATH\" exec \"\$here/node\" \"\$here/../lib/node_modules/npm/bin/$tool-cli.js\" \"\$@\"" \
      > "$work/node/bin/$tool"
    chmod 755 "$work/node/bin/$tool"
  done
  "$work/node/bin/node" --version >/dev/null
  rm -rf "$local_node"
  mv "$work/node" "$local_node"
}

if [ -x "$local_node/bin/node" ]; then
  PATH="$local_node/bin:$PATH"
fi
if node_is_new_enough; then
  say "Node.js $(node --version): $(command -v node)"
else
  say "Bringing Node.js $NODE_VERSION and npm $NPM_VERSION from the npm registry into build/node"
  mkdir -p build
  fetch_node
  PATH="$local_node/bin:$PATH"
  node_is_new_enough || { echo "error: the Node.js in build/node does not run" >&2; exit 1; }
fi
export PATH

# npm ci wipes node_modules, so run it only when the lock file changed.
lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ -d node_modules ] && [ "$(cat node_modules/.ondaro-lock-hash 2>/dev/null)" = "$lock_hash" ]; then
  say "npm packages: up to date"
else
  say "Installing npm packages (npm ci)"
  npm ci --no-audit --no-fund
  echo "$lock_hash" > node_modules/.ondaro-lock-hash
fi

# Arguments name the targets to build (the program alone to run it); none:
# everything the test suites need.
say "Building ${*:-everything the tests need} (CMake: view with Vite, then the host)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" ${1:+--target "$@"}
