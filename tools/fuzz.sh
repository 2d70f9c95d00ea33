#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan), the
# version the releases table gives this machine's release, through CMake,
# and runs each for a bounded time over its seeds: the BMP Suite and the
# small files of every decoded format under fuzz/corpus.
#
#   tools/fuzz.sh [seconds] [target...]
#
# Each target runs for `seconds` (default 60): frame_reader_fuzzer (the
# reader, with a stand-in decoder), qt_decoder_fuzzer (the reader with
# Qt's readers and libjpeg-turbo) and png_fuzzer (the PNG decoder against
# libpng alone).  Exits non-zero on any finding, which is
# kept under build-fuzz/findings/ and replays with
#   build-fuzz/fuzz/<target> <finding>
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-frame_reader_fuzzer qt_decoder_fuzzer png_fuzzer}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}

mkdir -p "$out"
clang=$("$root/tools/release.sh" clang)
CXX=${CXX_FUZZ:-clang++-$clang} cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTEREOAIM_BUILD_FUZZ=ON -DSTEREOAIM_BUILD_TESTS=OFF -DSTEREOAIM_BUILD_BENCH=OFF \
  -DSTEREOAIM_WERROR=ON >"$out/configure.log" || { cat "$out/configure.log"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$out" -j"$(nproc)" --target $targets >"$out/build.log" 2>&1 ||
  { cat "$out/build.log"; exit 1; }

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in $targets; do
  # Each target keeps the inputs it finds interesting from run to run.
  corpus=$out/corpus/$target
  mkdir -p "$corpus" "$out/findings"
  for file in "$root"/tests/data/bmpsuite/*/*.bmp "$root"/fuzz/corpus/*; do
    [ -f "$file" ] && cp "$file" "$corpus/"
  done
  echo "== $target: $seconds s"
  "$out/fuzz/$target" "$corpus" \
    -max_total_time="$seconds" -max_len=40000 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/findings/$target-" -print_final_stats=1
done
