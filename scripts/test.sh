#!/usr/bin/env bash
# Builds everything and runs every test (C++, page, real window, real browser).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZELVANTO_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
