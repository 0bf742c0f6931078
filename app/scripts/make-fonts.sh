#!/usr/bin/env bash
# Makes the page's two web fonts from the npm packages of their families (open
# fonts under the SIL Open Font License) and copies their licences beside them:
#   src/assets/fonts/fraunces-600.woff2   Fraunces at weight 600, optical size 9-144 kept
#   src/assets/fonts/nunito-sans.woff2    Nunito Sans, variable weight 200-1000
# Both are cut to the Latin subset below. Run by hand; the outputs are committed.
# Needs npm and Debian's python3-fonttools and python3-brotli.
set -euo pipefail

app="$(cd "$(dirname "$0")/.." && pwd)"
out="$app/src/assets/fonts"
python=/usr/bin/python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fraunces=@fontsource-variable/fraunces@5.3.0
nunito=@fontsource-variable/nunito-sans@5.3.0

# Basic Latin, Latin-1, dotless i, OE/oe, modifier apostrophe, spacing circumflex,
# ring and tilde, combining grave, acute, tilde, macron and diaeresis, en and em
# dash, quotation marks, bullet, ellipsis, primes, single guillemets, fraction
# slash, euro, trade mark, minus, division slash.
latin="U+0020-007E,U+00A0-00FF,U+0131,U+0152-0153,U+02BC,U+02C6,U+02DA,U+02DC,U+0300-0301,U+0303-0304,U+0308"
latin+=",U+2013-2014,U+2018-201A,U+201C-201E,U+2022,U+2026,U+2032-2033,U+2039-203A,U+2044,U+20AC,U+2122,U+2212,U+2215"

(cd "$work" && npm pack --silent "$fraunces" "$nunito" >/dev/null)
for tgz in "$work"/*.tgz; do
  mkdir -p "$work/$(basename "$tgz" .tgz)"
  tar -xzf "$tgz" -C "$work/$(basename "$tgz" .tgz)"
done
fr="$work/fontsource-variable-fraunces-5.3.0/package"
ns="$work/fontsource-variable-nunito-sans-5.3.0/package"

subset() {  # <in> <out>: the Latin subset as WOFF2, layout features and hinting kept
  "$python" -m fontTools.subset "$1" --output-file="$2" --flavor=woff2 --unicodes="$latin" \
    --layout-features='*' --name-IDs='*' --notdef-outline
}

# The package's optical-size file holds the axes opsz and wght; pin wght at 600.
"$python" -m fontTools.varLib.instancer "$fr/files/fraunces-latin-opsz-normal.woff2" wght=600 \
  -o "$work/fraunces-600.ttf" --no-overlap-flag
subset "$work/fraunces-600.ttf" "$out/fraunces-600.woff2"
subset "$ns/files/nunito-sans-latin-wght-normal.woff2" "$out/nunito-sans.woff2"

cp "$fr/LICENSE" "$out/Fraunces-OFL.txt"
cp "$ns/LICENSE" "$out/NunitoSans-OFL.txt"

"$python" - "$out/fraunces-600.woff2" "$out/nunito-sans.woff2" <<'PY'
import sys
from fontTools.ttLib import TTFont
for path in sys.argv[1:]:
    font = TTFont(path)
    axes = ", ".join(f"{a.axisTag} {a.minValue:g}-{a.maxValue:g}" for a in font["fvar"].axes)
    print(f"{path}: {len(font.getBestCmap())} characters, axes {axes}")
PY
