#!/usr/bin/env bash
# Builds the program for Windows x86-64 and its installer and portable ZIP,
# on Debian 12 or 13 x86-64: installs what is missing (tools/install-deps.sh
# --windows), builds Qt and the picture libraries for Windows from
# Debian's sources or takes them from the cache (tools/windows-deps.sh),
# builds the program alone, without its tests and benchmarks, in a folder
# of its own, and has CPack make
#
#   build-windows-package/stereoaim-<version>-win64.exe   the installer
#   build-windows-package/stereoaim-<version>-win64.zip   the same files
#
#   tools/windows-package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows-package"

"$root/tools/install-deps.sh" --windows
prefix=$("$root/tools/windows-deps.sh")
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DSTEREOAIM_BUILD_TESTS=OFF -DSTEREOAIM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G "NSIS;ZIP" >/dev/null)
for package in "$build"/stereoaim-*-win64.exe "$build"/stereoaim-*-win64.zip; do
    echo "$(du -h "$package" | cut -f1) $package"
done
