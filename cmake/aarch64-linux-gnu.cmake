# Cross-compiling for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) against Debian's arm64 packages installed beside
# this machine's own (dpkg --add-architecture arm64; qt6-base-dev:arm64 ...);
# what the build runs, tests included, runs under qemu's user-mode emulator
# (qemu-user-static).  There long double is a 128-bit quad, so the pane
# arithmetic has no x87 to lean on.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's multiarch folders (/usr/lib/aarch64-linux-gnu ...), where the
# arm64 packages put their libraries and CMake packages.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries, headers and packages of the target only: the cross toolchain's
# own folder, then this machine's root, whose multiarch folders hold the
# arm64 packages (its /usr/include is the cross compiler's as well).
# Programs are this machine's.  Roots given on the command line come first.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the arm64 packages' .pc files, not this machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Qt's code generators (moc, uic, rcc) run here, so they are this machine's
# Qt's: the one its multiarch folder holds.
if(NOT DEFINED QT_HOST_PATH)
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
    OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(build_multiarch AND EXISTS /usr/lib/${build_multiarch}/cmake/Qt6HostInfo)
    set(QT_HOST_PATH /usr CACHE PATH "Where this machine's Qt is installed")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${build_multiarch}/cmake CACHE PATH
      "Where this machine's Qt keeps its CMake packages")
  endif()
endif()

# The emulator runs the target's programs with one C library: the loader
# that the program names (/lib/ld-linux-aarch64.so.1) finds its own libc
# beside it.  Debian's libc6:arm64, when installed, is that loader and
# libc, and the one the arm64 Qt was built against; the cross toolchain's
# copy of glibc is a different build, and qemu's -L would pair its loader
# with libc6:arm64's libc.so.6 (found in the multiarch folder) and hang the
# Qt programs.  Without libc6:arm64 only the cross toolchain's glibc is
# there, and -L points the loader at it.
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  # An arm64 machine runs them as they are, with no emulator.
elseif(EXISTS /lib/ld-linux-aarch64.so.1)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/aarch64-linux-gnu)
endif()
