#!/usr/bin/env bash
# Installs what building and running need and is missing, builds the
# program for this machine (x86-64 or arm64 alike), and starts it beside the
# sample stereo pair.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
# The program alone: the tests and benchmarks are the test command's.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release \
  -DSTEREOAIM_BUILD_TESTS=OFF -DSTEREOAIM_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target stereoaim stereoaim_samples

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show the window on. Run it under a virtual X server:" >&2
  echo "  xvfb-run -a -s '-screen 0 1280x800x24' $0" >&2
  exit 1
fi
# Started in the sample pair's folder, where the file dialog opens.
cd "$root/build/samples"
exec "$root/build/src/main/stereoaim"
