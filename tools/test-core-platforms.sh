#!/usr/bin/env bash
# Builds the widget-free core (frames, geometry, matching) and its tests
# where the platform differs from this machine's in what the core leans on,
# and runs them there:
#
#   aarch64         cross-compiled, run under qemu's user-mode emulator;
#                   long double is a 128-bit quad
#   long-double-64  this machine with -mlong-double-64; long double is
#                   double, as with MSVC
#   limbs-32        this machine without the compiler's 128-bit integer, so
#                   that Boost computes with 32-bit limbs, as with MSVC
#
# Windows, where files are opened by the system's wide calls with names in
# UTF-16, runs the whole program's tests instead (tools/test-windows.sh).
#
# Each gets GoogleTest built from Debian's sources (libgtest-dev) with the
# same compiler and flags.  The tests must pass as on the native build; the
# one that compares with hardware long double says why it skips.
#
#   tools/test-core-platforms.sh [PLATFORM...]
#
# By default long-double-64 and limbs-32: aarch64's tests test.sh runs
# already, with the whole program's, in its arm64 stage (and on an arm64
# machine, natively).
# A platform that needs an x86-64 machine is skipped on any other, in one
# line that says why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
gtest_source=/usr/src/googletest
machine=$(dpkg --print-architecture)

# needs_x86_64 PLATFORM: why the platform cannot run on this machine, when
# it is not an x86-64 one; nothing when it can.
needs_x86_64() {
    [ "$machine" != amd64 ] || return 0
    case "$1" in
    long-double-64) echo "-mlong-double-64 is an option of x86 compilers only" ;;
    esac
}

# run_platform NAME TOOLCHAIN [CMAKE_OPTION...]
run_platform() {
    local platform=$1 toolchain=$2
    local build="$root/build-$platform"
    echo "== core tests: $platform"

    cmake -S "$gtest_source" -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
        -DCMAKE_INSTALL_PREFIX="$build/googletest-install" >/dev/null
    cmake --build "$build/googletest" -j"$jobs" >/dev/null
    cmake --install "$build/googletest" >/dev/null

    # Boost is header-only here, and its headers live in this machine's
    # /usr/include, which must not come before the target's own C library
    # headers: the core sees them through a folder that holds only them.
    mkdir -p "$build/boost-include"
    ln -sfn /usr/include/boost "$build/boost-include/boost"

    # The project's own lists decide the core's sources and tests; the
    # widget layers and benchmarks stay out.
    cmake -S "$root" -B "$build/core" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DSTEREOAIM_BUILD_GUI=OFF -DSTEREOAIM_BUILD_BENCH=OFF \
        -DSTEREOAIM_WERROR=ON -DGTest_DIR="$build/googletest-install/lib/cmake/GTest" \
        -DBoost_NO_BOOST_CMAKE=ON -DBoost_INCLUDE_DIR="$build/boost-include" "${@:3}" >/dev/null
    cmake --build "$build/core" -j"$jobs"
    ctest --test-dir "$build/core" --output-on-failure -j"$jobs"
}

platforms=("$@")
((${#platforms[@]})) || platforms=(long-double-64 limbs-32)
for platform in "${platforms[@]}"; do
    reason=$(needs_x86_64 "$platform")
    if [ -n "$reason" ]; then
        echo "== core tests: $platform: skipped on this $machine machine: $reason"
        continue
    fi
    case "$platform" in
    aarch64) run_platform "$platform" "$root/cmake/aarch64-linux-gnu.cmake" ;;
    long-double-64 | limbs-32) run_platform "$platform" "$root/cmake/$platform.cmake" ;;
    *)
        echo "unknown platform: $platform" >&2
        exit 2
        ;;
    esac
done
