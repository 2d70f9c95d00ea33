#!/usr/bin/env bash
# The whole program for Windows x86-64, tested under Wine: builds Qt and the
# other libraries for Windows from Debian's sources (tools/windows-deps.sh,
# which keeps them in a cache outside the checkout), then the program, its
# tests and its benchmarks with the MinGW-w64 toolchain, warnings as errors;
# runs every test program under Wine on Qt's offscreen platform, and every
# one with widgets again on Qt's windows platform, under Wine on Xvfb with
# openbox; last, load_bench once, offscreen.
#
#   tools/test-windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
build="$root/build-windows"

echo "== windows: dependencies"
prefix=$("$root/tools/windows-deps.sh")

echo "== windows: build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release -DSTEREOAIM_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

echo "== windows: tests under Wine"
# One Wine server for the offscreen runs, away from any test's output; the
# desktop and its own server come and go with their CTest fixture, and are
# stopped here as well when a run is cut short.  ($build/emulator is the
# runner with the build's Wine prefix and DLL folders.)
stop_wine() {
  "$root/tests/desktops/wine-desktop.sh" stop "$build/tests/desktops/windows" "$build/emulator"
  QT_QPA_PLATFORM=offscreen "$build/emulator" --stop
}
trap stop_wine EXIT
QT_QPA_PLATFORM=offscreen "$build/emulator" --start
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$jobs"

# Three rounds, where the benchmark's own default is five: it waits half a
# second before each load, as a person would, so that a round takes a
# minute.  Wine's "Read access denied" notes from the file dialog left out.
echo "== windows: load_bench under Wine"
QT_QPA_PLATFORM=offscreen "$build/emulator" "$build/bench/load_bench.exe" \
    --benchmark_repetitions=3 2>&1 | grep -v '^wine: Read access denied'
