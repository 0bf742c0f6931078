#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use. Safe to run again:
# apt-get is only called when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsodium-dev libdeflate-dev nlohmann-json3-dev libbrotli-dev
  libgtest-dev libgmock-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  xvfb xauth webkit2gtk-driver chromium x11-utils xdotool dbus-daemon
  fonts-noto-color-emoji
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-gl
  binutils-mingw-w64-x86-64
  imagemagick
  desktop-file-utils shared-mime-info
  clang-19 libclang-rt-19-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The page is built with Node.js 20 or newer; Debian's own nodejs only when none is there.
command -v node >/dev/null 2>&1 || missing+=(nodejs npm)

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
