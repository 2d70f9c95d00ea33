#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: once in a
# plain build and once built with AddressSanitizer and UBSan, both with
# warnings as errors; in between, the whole program built for arm64 and
# its tests run under qemu and the whole program built for Windows and
# its tests run under Wine (both on an x86-64 machine), the core's tests on
# other platforms, and a short bounded run of each fuzz target; then the
# tests that drive loads under ThreadSanitizer; last, the native build and
# its tests again on each other Debian release the project is built on, in
# a root of that release (tools/test-other-release.sh).  The widget tests
# that show the window run on Qt's offscreen platform and again on a
# headless Weston and on Xvfb with openbox.  A stage this machine cannot
# run says so in one line, and why.
#
#   tools/test.sh            every stage
#   tools/test.sh --native   the plain and the sanitized build's tests only,
#                            as a root of another release runs them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
  --native) native_only=true ;;
  '') native_only=false ;;
  *) echo "usage: $0 [--native]" >&2; exit 2 ;;
esac
if $native_only; then
  "$root/tools/install-deps.sh" --native-tests
else
  "$root/tools/install-deps.sh" --tests
fi
jobs=$(nproc)
machine=$(dpkg --print-architecture)
export QT_QPA_PLATFORM=offscreen
# The window tests run again on a headless Weston, which CTest starts in
# each build folder and stops after them; stopped here as well when a run
# is cut short.
stop_compositors() {
  for build in build build-aarch64/program build-sanitize; do
    "$root/tests/desktops/weston.sh" stop "$root/$build/tests/desktops/wayland"
  done
}
trap stop_compositors EXIT

# Tests and benchmarks on, whatever the run command left in the cache.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DSTEREOAIM_WERROR=ON \
  -DSTEREOAIM_BUILD_TESTS=ON -DSTEREOAIM_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"

if ! $native_only; then
  # The whole program, its benchmarks and tests for arm64, against Debian's
  # arm64 packages, every test program run under qemu: the window tests
  # offscreen, again on this machine's headless Weston with the seat module
  # the native build made, and on Xvfb; and its arm64 package checked.  The
  # cross compiler, the arm64 packages and qemu are installed on x86-64
  # machines; on an arm64 one the native build above is that stage.
  if [ "$machine" = amd64 ]; then
    echo "== arm64"
    cmake -S "$root" -B "$root/build-aarch64/program" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DSTEREOAIM_WERROR=ON -DSTEREOAIM_WESTON_SEAT="$root/build/tests/desktops/WestonSeat.so" >/dev/null
    cmake --build "$root/build-aarch64/program" -j"$jobs"
    ctest --test-dir "$root/build-aarch64/program" --output-on-failure -j"$jobs"
  else
    echo "== arm64: skipped on this $machine machine: the cross build for arm64 runs on x86-64 machines"
  fi

  # The whole program for Windows, against Qt and the libraries built from
  # Debian's sources (cached outside the checkout), its tests and load_bench
  # run under Wine.
  if [ "$machine" = amd64 ]; then
    "$root/tools/test-windows.sh"
  else
    echo "== windows: skipped on this $machine machine: Wine runs x86-64 Windows programs on x86-64 machines only"
  fi

  # The core's tests where the platform differs in what the core leans on:
  # this machine with long double as double and without a 128-bit integer,
  # as the arithmetic is with MSVC, as far as this machine can run them.
  "$root/tools/test-core-platforms.sh"

  # A short bounded run of each fuzz target over its seeds: everything but
  # libFuzzer's progress lines and dictionary, and libpng's complaints about
  # the broken files it is given.
  FUZZ_BUILD_DIR="$root/build-fuzz" "$root/tools/fuzz.sh" 30 2>&1 |
    grep -Ev '^#[0-9]+[[:space:]]|^"|^###### |^INFO: |^libpng (error|warning): '
fi

echo "== sanitized"
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug \
  -DSTEREOAIM_SANITIZE=ON -DSTEREOAIM_BUILD_BENCH=OFF -DSTEREOAIM_WERROR=ON >/dev/null
cmake --build "$root/build-sanitize" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j"$jobs"

if $native_only; then
  exit 0
fi

# The window's threads under ThreadSanitizer: a load's samples stored beside
# its paint, the memory made real after the first paint, and what waits for
# them.  Qt itself is not built for it (tests/tsan.supp), so only the tests
# that drive loads and the window run there.
echo "== thread-sanitized"
tsan_tests=(frames_test load_test window_test)
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug \
  -DSTEREOAIM_THREAD_SANITIZE=ON -DSTEREOAIM_BUILD_BENCH=OFF -DSTEREOAIM_WERROR=ON >/dev/null
cmake --build "$root/build-tsan" -j"$jobs" --target "${tsan_tests[@]}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp" \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j"$jobs" \
  -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\\."

# The native build and its tests on the other Debian releases, each in a
# root of its own, bootstrapped once and kept in the cache.
"$root/tools/test-other-release.sh"
