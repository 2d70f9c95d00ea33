#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Recommended packages stay out: a GTK platform theme among them would
# swap in a native file dialog.
set -euo pipefail

packages=(
  build-essential cmake qt6-base-dev libgtest-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2
  xvfb xauth xdotool x11-utils imagemagick
  openbox  # a window manager, to see the window framed under Xvfb
  libxcb1-dev  # the window's border, told to X11 window managers
  weston libweston-10-dev qt6-wayland  # the window tests on a headless Wayland compositor
  clang-14 libclang-rt-14-dev valgrind desktop-file-utils
  libboost-dev libjpeg62-turbo-dev qt6-translations-l10n
  libpng-dev  # PNG frames decoded through libpng's own interface
  libturbojpeg0-dev  # the decode tests write JPEGs that Qt cannot
  g++-aarch64-linux-gnu qemu-user-static
  g++-mingw-w64-x86-64-posix wine wine64  # the core for Windows, run under Wine
  lintian appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
