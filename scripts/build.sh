#!/usr/bin/env bash
# Installs what the build needs, then builds the page, the program and its tests
# (the page's npm packages and its build are steps of the CMake build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZELVANTO_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELVANTO_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
