#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vanto need.
# Only missing packages are installed; nothing happens when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config lld
  clang
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-image-formats-plugins qt6-qpa-plugins qt6-svg-dev
  libicu-dev libssl-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-xfixes0-dev libxcb-xtest0-dev libxcb-res0-dev libxcb-keysyms1-dev libxtst-dev
  libpam0g-dev
  libcanberra-dev sound-theme-freedesktop
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xclip xdotool x11-utils x11-xserver-utils openbox trayer
  xcompmgr
  dbus dbus-x11
  at-spi2-core zenity
  lxterminal xterm
  python3-gi gir1.2-gtk-4.0
  libpam-wrapper
  fonts-dejavu-core
  desktop-file-utils dpkg-dev
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
