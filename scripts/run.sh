#!/usr/bin/env bash
# Builds everything and starts ZelvantoChat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZELVANTO_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
exec "$build_dir/desktop/zelvantochat"
