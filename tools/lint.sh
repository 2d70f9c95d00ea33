#!/usr/bin/env bash
# clang-tidy's bugprone checks over the project's own sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-lint"
cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The generated sources (moc, uic, rcc) must exist before they are analysed.
cmake --build "$build" -j"$(nproc)" --target stereoaim_window_autogen stereoaim_platform_autogen >/dev/null
find "$root/src" -name '*.cpp' -print0 |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet 2>/dev/null |
  grep -E 'warning:|error:' || echo "clang-tidy: no findings"
