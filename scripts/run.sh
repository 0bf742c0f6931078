#!/usr/bin/env bash
# Builds everything and starts ZelvantoChat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${ZELVANTO_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
program=$build_dir/desktop/zelvantochat
if [[ ! -x $program ]]; then
  echo "built; the program itself is not part of this build yet" >&2
  exit 0
fi
exec "$program"
