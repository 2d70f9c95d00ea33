# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compiler, POSIX
# threads model (g++-mingw-w64-x86-64-posix); what the build runs, tests
# included, runs under Wine (wine, wine64) through tools/wine-run.sh, in a
# Wine prefix of the build's own.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
#     -DCMAKE_PREFIX_PATH="$(tools/windows-deps.sh)"
#
# tools/windows-deps.sh builds Qt and the other libraries for Windows; the
# widget-free core alone needs none of them (-DSTEREOAIM_BUILD_GUI=OFF).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries, headers and packages of the target only: MinGW-w64's own and
# those of the prefixes given; programs of this machine.
set(CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs find their DLLs, Qt's and the compiler's own runtime among
# them, in the folders where the build has them.
include(${CMAKE_CURRENT_LIST_DIR}/windows/DllFolders.cmake)
stereoaim_dll_folders(stereoaim_dll_folders)
string(REPLACE ";" ":" stereoaim_dll_path "${stereoaim_dll_folders}")

set(STEREOAIM_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH
  "The Wine prefix in which the build's programs run")
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh;${STEREOAIM_WINEPREFIX};--dlls=${stereoaim_dll_path}")

# Under Wine this machine's files are on drive Z:.  A path without a drive
# is taken on the current drive, which a program may change (Qt's file
# dialog does), so the build names files of this machine to its programs
# with the drive: "Z:/usr/share/...".
set(STEREOAIM_HOST_ROOT "Z:")
