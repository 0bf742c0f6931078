#!/usr/bin/env bash
# Installs what the build needs, builds the page, then the program and its tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZELVANTO_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"

if [[ -f $root/app/package.json ]]; then
  (cd "$root/app" && npm ci --no-audit --no-fund --loglevel=error && npm run build --silent)
fi

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELVANTO_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"
