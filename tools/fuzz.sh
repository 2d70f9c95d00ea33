#!/bin/sh
# Builds the frame reader's fuzz target with clang 14 (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a bounded time over a seed corpus
# made from the BMP Suite and a few generated frames.
#
#   tools/fuzz.sh [seconds]       default 60; exits non-zero on any finding
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${CXX_FUZZ:-clang++-14}
mkdir -p "$out/corpus" "$out/findings"

flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all"
# shellcheck disable=SC2086
$cxx $flags -I"$root/src" \
    "$root/fuzz/frame_reader_fuzzer.cpp" \
    "$root/src/frames/ByteSource.cpp" \
    "$root/src/frames/FrameReader.cpp" \
    "$root/src/frames/PictureChecks.cpp" \
    "$root/src/frames/SampleStore.cpp" \
    -o "$out/frame_reader_fuzzer"

# Seeds: every BMP Suite file (good, questionable and bad) and the cases kept
# under fuzz/corpus.
for file in "$root"/tests/data/bmpsuite/*/*.bmp "$root"/fuzz/corpus/*; do
    [ -f "$file" ] && cp "$file" "$out/corpus/"
done

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$out/frame_reader_fuzzer" "$out/corpus" \
    -max_total_time="$seconds" -max_len=40000 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/findings/" -print_final_stats=1
