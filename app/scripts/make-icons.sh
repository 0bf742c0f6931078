#!/usr/bin/env bash
# Renders the icon artwork public/icon.svg into every raster icon:
#   public/favicon-32.png, apple-touch-icon.png (180), icon-192.png, icon-512.png
#   public/orba.ico: 16, 24, 32, 48, 64, 128 and 256 px, uncompressed 32-bit bitmaps with alpha
#   ../desktop/config/icons/: the packaging icons (32x32.png, 128x128.png,
#   128x128@2x.png, icon.ico, icon.icns)
# Run by hand after changing icon.svg; the outputs are committed. Needs Debian's
# librsvg2-bin (rsvg-convert), icoutils (icotool) and icnsutils (png2icns).
set -euo pipefail

app="$(cd "$(dirname "$0")/.." && pwd)"
svg="$app/public/icon.svg"
packaging="$app/../desktop/config/icons"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

render() {  # <size> <out.png>: RGBA, 8 bits per channel
  rsvg-convert --width "$1" --height "$1" --format png "$svg" --output "$2"
}

for size in 16 24 32 48 64 128 256 512; do render "$size" "$work/$size.png"; done

cp "$work/32.png" "$app/public/favicon-32.png"
render 180 "$app/public/apple-touch-icon.png"
render 192 "$app/public/icon-192.png"
cp "$work/512.png" "$app/public/icon-512.png"

# icotool stores each image as a bitmap unless told --raw.
ico_sizes=(16 24 32 48 64 128 256)
icotool --create --output "$work/icon.ico" $(printf "$work/%s.png " "${ico_sizes[@]}")
cp "$work/icon.ico" "$app/public/orba.ico"

mkdir -p "$packaging"
cp "$work/32.png" "$packaging/32x32.png"
cp "$work/128.png" "$packaging/128x128.png"
cp "$work/256.png" "$packaging/128x128@2x.png"
cp "$work/icon.ico" "$packaging/icon.ico"
png2icns "$packaging/icon.icns" "$work/16.png" "$work/32.png" "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null

icotool --list "$app/public/orba.ico"
