#!/usr/bin/env bash
# Takes the README's pictures in the real window: runs the full road and the
# library test of an already built tree (build/ or $ZELVANTO_BUILD_DIR) and
# keeps the screens worth showing under docs/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELVANTO_BUILD_DIR:-$root/build}
shots=$(mktemp -d) && trap 'rm -rf "$shots"' EXIT
export ZELVANTO_PROGRAM=$build/desktop/zelvantochat-automation
ZELVANTO_DEMO=$build/demo/demo.zelvanto ZELVANTO_ARTIFACTS=$shots/road \
  node --test "$root/desktop/tests/full-road.window.test.mjs" >/dev/null
ZELVANTO_SAMPLE_TOOL=$build/shell/tests/zelvanto-sample-archive ZELVANTO_ARTIFACTS=$shots/library \
  node --test "$root/desktop/tests/library.window.test.mjs" >/dev/null

out=$root/docs/screenshots
rm -rf "$out" && mkdir -p "$out"
cp "$shots/library/home-empty.png" "$out/home-empty.png"
cp "$shots/library/home-two-entries.png" "$out/home-library.png"
for name in chat-media lightbox search date-navigator settings-sheet voice-note \
            theme-classic-claro theme-classic-oscuro theme-zelvantochat-crema theme-zelvantochat-noche theme-faro-atardecer; do
  cp "$shots"/road/*-"$name".png "$out/$name.png"
done
ls "$out"
