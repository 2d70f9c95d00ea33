#!/usr/bin/env bash
# Installs the Debian packages that are missing:
#
#   tools/install-deps.sh          what building and running the program need
#   tools/install-deps.sh --tests  that, and what the tests need besides
#   tools/install-deps.sh --native-tests
#                                  that, but only what the tests of this
#                                  machine's own build need: none of the
#                                  other platforms' builds, nor fuzzing
#   tools/install-deps.sh --windows  what building the program for Windows
#                                  and its installer needs (x86-64 only)
#
# The tests build the core for other platforms, and on a machine that is not
# arm64 the whole program for arm64 as well, against Debian's arm64
# packages installed beside the machine's own: --tests adds arm64 to dpkg's
# architectures there (dpkg --add-architecture arm64).  On x86-64 they build
# the whole program for Windows too, with Debian's MinGW-w64 compiler.
# Recommended packages stay out: a GTK platform theme among them would
# swap in a native file dialog.
set -euo pipefail

tests=false
others=false  # the other platforms' builds and fuzzing, with the tests
windows=false
case ${1:-} in
  --tests) tests=true others=true ;;
  --native-tests) tests=true ;;
  --windows) windows=true ;;
  '') ;;
  *) echo "usage: $0 [--tests | --native-tests | --windows]" >&2; exit 2 ;;
esac
native=$(dpkg --print-architecture)
release() { "$(dirname "$0")/release.sh" "$@"; }

# The whole program for Windows, against Qt and the picture libraries that
# tools/windows-deps.sh builds from Debian's sources (apt-get source
# unpacks with dpkg-dev; libjpeg-turbo's SIMD code needs nasm; it builds
# GoogleTest and Google Benchmark at the versions installed here), and its
# installer (NSIS).
windows_packages=(
  g++-mingw-w64-x86-64-posix dpkg-dev nasm ninja-build libz-mingw-w64-dev
  qt6-base-dev-tools libgtest-dev libbenchmark-dev nsis
)
if $windows && [ "$native" != amd64 ]; then
  echo "$0: the Windows build needs an x86-64 machine" >&2
  exit 2
fi

# Building and running.
packages=(
  build-essential cmake qt6-base-dev
  libboost-dev libjpeg62-turbo-dev
  libpng-dev  # PNG frames decoded through libpng's own interface
  libdeflate-dev  # and the common ones inflated with libdeflate, unfiltered by us
  libxcb1-dev  # the window's border, told to X11 window managers
  fonts-dejavu-core fonts-liberation2 qt6-translations-l10n
  qt6-wayland  # the window on a Wayland desktop, natively
)
foreign=()
if $tests; then
  # The versioned names come from the releases table.
  weston=$(release libweston)
  packages+=(
    libgtest-dev libbenchmark-dev
    libturbojpeg0-dev  # the decode tests write JPEGs that Qt cannot
    xvfb xauth xdotool x11-utils imagemagick
    librsvg2-bin icoutils  # the icon redrawn from its sources (tools/make_icons.sh)
    openbox  # a window manager, to see the window framed under Xvfb
    weston "libweston-$weston-dev"  # the window tests on a headless Wayland compositor
    valgrind  # memory checks
    lintian appstream desktop-file-utils  # the package's checkers
    mate-backgrounds  # photographs for the load benchmark
  )
fi
if $others; then
  clang=$(release clang)
  packages+=("clang-$clang" "libclang-rt-$clang-dev")  # fuzzing
  # The native build and its tests again in a root of each other release
  # that the test command bootstraps, where it runs as root.
  [ "$(id -u)" -ne 0 ] || packages+=(debootstrap)
  if [ "$native" = amd64 ]; then
    packages+=(
      g++-aarch64-linux-gnu qemu-user-static  # arm64, run under qemu
      # The whole program for Windows, run under Wine (Liberation's fonts
      # found for it by fc-match); the installer's Start-menu entry read
      # back by lnkinfo.
      "${windows_packages[@]}" wine wine64 fontconfig liblnk-utils
    )
    # The whole program, its tests and benchmarks for arm64.  Weston and
    # libweston are not multi-arch: the arm64 tests use this machine's.
    foreign=(arm64)
    packages+=(
      qt6-base-dev:arm64 qt6-wayland:arm64 libxcb1-dev:arm64
      libboost-dev:arm64 libjpeg62-turbo-dev:arm64 libpng-dev:arm64 libdeflate-dev:arm64
      libturbojpeg0-dev:arm64 libgtest-dev:arm64 libbenchmark-dev:arm64
    )
  fi
fi
if $windows; then
  packages+=("${windows_packages[@]}")
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
added=false
for architecture in "${foreign[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
    echo "Adding $architecture to dpkg's architectures"
    "${sudo_cmd[@]}" dpkg --add-architecture "$architecture"
    added=true
  fi
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})) || $added; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
