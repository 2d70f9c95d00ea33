#!/usr/bin/env bash
# Builds what the program, its tests and its benchmarks need on Windows and
# Debian has no Windows build of, from Debian's own source packages, with
# the project's MinGW-w64 toolchain file, into one prefix; prints that
# prefix.  Configure the project against it with
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
#     -DCMAKE_PREFIX_PATH="$(tools/windows-deps.sh)"
#
# The prefix holds:
#   - Qt 6 (qt6-base): Core, Gui, Widgets, Test and OpenGL, the windows and
#     offscreen platforms, the windowsvista style, the image format plugins,
#     and Qt's own texts in Russian (translations/, from
#     qt6-translations-l10n);
#   - libjpeg-turbo (with its SIMD code, and TurboJPEG) and libpng;
#   - libdeflate, which inflates the image data of the common PNG files;
#   - zlib, as Debian builds it for MinGW-w64 (libz-mingw-w64-dev);
#   - GoogleTest and Google Benchmark, as static libraries;
#   - Boost's headers, as this machine has them (header-only);
#   - in licences/, what a Windows package of the program needs to carry the
#     licences of what it ships from here: Debian's copyright file of each
#     source package, the licence texts they name, and the versions
#     (licences/sources), which say where the source is to be had.
# Each package is built at the version this machine has installed for its
# own builds, so that both builds read pictures with the same code and the
# host's Qt tools (moc, uic, rcc) match the Windows Qt.  Where a source
# does not build for MinGW-w64 as configured here, a patch of ours mends it
# (tools/windows-deps/<source>-<version>/, each saying why).
#
# The prefix is kept in a cache outside the checkout
# ($STEREOAIM_CACHE, default ~/.cache/stereoaim), under a key made of
# everything that went into it: this script, the toolchain file with what
# it includes, our patches, and the versions of the source packages and of
# the tools that built them.  Runs with the same key reuse it; a changed
# input builds a new one.  Sources come through a source list of this
# script's own, and the build's scratch lives beside the cache entry until
# it is done; nothing of the machine's apt set-up or of the checkout is
# changed.
#
#   tools/windows-deps.sh         builds what is missing, prints the prefix
#   tools/windows-deps.sh --key   prints the key only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script="$root/tools/windows-deps.sh"
toolchain="$root/cmake/x86_64-w64-mingw32.cmake"
toolchain_parts=("$toolchain" "$root/cmake/windows/DllFolders.cmake")
patches="$root/tools/windows-deps"
jobs=$(nproc)

# Qt's build options: what the program and its tests do not use stays out,
# and what does not build from Debian's source for MinGW-w64 is turned off.
qt_options=(
    # Left out, unused: saves most of the build.
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_vulkan=OFF
    # Qt's programs: the host's tools (QT_HOST_PATH) build the project.
    -DFEATURE_qmake=OFF -DFEATURE_windeployqt=OFF -DFEATURE_androiddeployqt=OFF
    -DFEATURE_macdeployqt=OFF
    # Debian's source strips the tablet interface's header (wintab.h).
    -DFEATURE_tabletevent=OFF
    # qwindows.dll fails to link on QWindowsDirectWriteFontDatabase; GDI
    # draws the fonts.
    -DFEATURE_directwrite3=OFF
    # The Direct2D platform plugin: unused, and it needs DirectWrite 3.  Qt
    # 6.8's QtGui builds without Direct2D once patched (tools/windows-deps).
    -DFEATURE_direct2d=OFF
    # Not built for MinGW-w64 by Debian: ICU, zstd (the host's rcc is told
    # not to compress with it).
    -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
    # The picture libraries this prefix has, as on Linux, where Debian's Qt
    # uses the system's; FreeType, HarfBuzz and PCRE2 from Qt's own copies,
    # which Debian has no MinGW-w64 build of.
    -DFEATURE_system_zlib=ON -DFEATURE_system_png=ON -DFEATURE_system_jpeg=ON
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    # OpenGL cannot be turned off: the windows platform does not compile
    # without it.  It is loaded at run time (dynamic OpenGL), as Qt's own
    # Windows builds do.
)

# The source packages, at the version of the binary package of this machine
# that comes from each (the first, where it is installed for more than one
# architecture).
source_of() {
    dpkg-query -W -f='${source:Package}=${source:Version}\n' "$1" | head -n 1
}
sources=(
    "$(source_of qt6-base-dev-tools)"
    "$(source_of libjpeg62-turbo-dev)"
    "$(source_of libpng-dev)"
    "$(source_of libdeflate-dev)"
    "$(source_of libgtest-dev)"
    "$(source_of libbenchmark-dev)"
)
# What else goes in unbuilt, and the tools that build.
used=(
    libz-mingw-w64-dev libz-mingw-w64 qt6-translations-l10n libboost-dev
    gcc-mingw-w64-x86-64-posix-runtime
    g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64
    cmake ninja-build nasm qt6-base-dev-tools
    make  # libdeflate's own Makefile, where its source has no CMake lists
)

key=$({
    sha256sum "$script" "${toolchain_parts[@]}" | cut -d' ' -f1
    # The patches with their names, which say what source they are for.
    (cd "$patches" && find . -type f -print0 | sort -z | xargs -0r sha256sum)
    printf '%s\n' "${sources[@]}"
    dpkg-query -W -f='${Package}=${Version}\n' "${used[@]}"
} | sha256sum | cut -c1-16)
if [ "${1-}" = --key ]; then
    echo "$key"
    exit 0
fi

cache=${STEREOAIM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stereoaim}/windows-deps
prefix="$cache/$key"
# The packages are installed where they stay, since their CMake and
# pkg-config files name the prefix; a prefix is whole once it has its mark.
done_mark="$prefix/.whole"
mkdir -p "$cache"
# Builds of the same key from other checkouts wait for the first.
exec 9>"$prefix.lock"
flock 9
if [ -f "$done_mark" ]; then
    echo "$prefix"
    exit 0
fi

scratch="$prefix.build"
log="$prefix.log"
rm -rf "$scratch" "$prefix"
mkdir -p "$scratch/src" "$prefix"
# What a failed build leaves is its log.
trap 'rm -rf "$scratch"; [ -f "$done_mark" ] || rm -rf "$prefix"' EXIT
: >"$log"
echo "Building the Windows dependencies into $prefix (log: $log)" >&2

# step NAME COMMAND...: runs a step into the log, and shows its end if it fails.
step() {
    local name=$1
    shift
    echo "== $name" >&2
    echo "== $name: $*" >>"$log"
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "windows-deps: $name failed; the whole log is $log" >&2
        exit 1
    fi
}

# The sources, through a source list of this script's own: the machine's
# own Debian sources for its release (tools/apt-sources.sh: its archives,
# suites and keys, security updates among them), sources only, with the
# package lists kept in the scratch.
mkdir -p "$scratch/apt/parts" "$scratch/apt/lists/partial" "$scratch/apt/cache/archives/partial"
"$root/tools/apt-sources.sh" --type deb-src >"$scratch/apt/parts/debian.sources"
apt_options=(
    -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$scratch/apt/parts"
    -o Dir::State::Lists="$scratch/apt/lists" -o Dir::Cache="$scratch/apt/cache"
    # Run as root, apt would fetch as its own user, who cannot write here.
    -o APT::Sandbox::User="$(id -un)"
)
step "source lists" apt-get "${apt_options[@]}" update
for package in "${sources[@]}"; do
    step "source $package" bash -c 'cd "$1" && shift && apt-get "$@"' _ "$scratch/src" \
        "${apt_options[@]}" source --only-source "$package"
done
source_dir() {
    local dir
    dir=$(find "$scratch/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*")
    [ -n "$dir" ] || { echo "windows-deps: no unpacked source of $1" >&2; exit 1; }
    echo "$dir"
}
# Our patches: those in tools/windows-deps/<folder>/ to the source unpacked
# into <folder> (<source>-<upstream version>, as dpkg-source names it), in
# the order of their names.
for dir in "$scratch"/src/*/; do
    dir=${dir%/}
    for patch in "$patches/${dir##*/}"/*.patch; do
        [ -f "$patch" ] || continue
        step "patch ${dir##*/}: ${patch##*/}" patch -d "$dir" -p1 --forward --batch -i "$patch"
    done
done

# cmake_build NAME SOURCE [OPTION...]: configures with the project's
# toolchain, builds and installs into the prefix.
cmake_build() {
    local name=$1 source=$2
    shift 2
    step "$name: configure" cmake -S "$source" -B "$scratch/build/$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@"
    step "$name: build" cmake --build "$scratch/build/$name" -j"$jobs"
    step "$name: install" cmake --install "$scratch/build/$name" --strip
    rm -rf "$scratch/build/$name"
}

# zlib as Debian built it for MinGW-w64: headers, import library, DLL.
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"
mingw=/usr/x86_64-w64-mingw32
cp "$mingw/include/zlib.h" "$mingw/include/zconf.h" "$prefix/include/"
cp "$mingw/lib/libz.dll.a" "$prefix/lib/"
cp "$mingw/lib/zlib1.dll" "$prefix/bin/"

# Boost is header-only: its headers through a folder of their own, since
# this machine's /usr/include must not come before MinGW-w64's own.
ln -s /usr/include/boost "$prefix/include/boost"

cmake_build libjpeg-turbo "$(source_dir libjpeg-turbo)" \
    -DENABLE_STATIC=OFF -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
cmake_build libpng "$(source_dir libpng1.6)" \
    -DPNG_STATIC=OFF -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
# libdeflate as a DLL, as the program links it on Linux, without its
# gzip program, which nothing uses.  Debian 12's source (1.14) builds with
# its own Makefile alone, with the toolchain file's C compiler; later ones
# have CMake lists.
libdeflate_source=$(source_dir libdeflate)
if [ -f "$libdeflate_source/CMakeLists.txt" ]; then
    cmake_build libdeflate "$libdeflate_source" \
        -DLIBDEFLATE_BUILD_STATIC_LIB=OFF -DLIBDEFLATE_BUILD_GZIP=OFF
else
    mingw_cc=$(sed -n 's/^set(CMAKE_C_COMPILER \(.*\))$/\1/p' "$toolchain")
    step "libdeflate: build" make -C "$libdeflate_source" -j"$jobs" CC="$mingw_cc" libdeflate.dll
    cp "$libdeflate_source/libdeflate.h" "$prefix/include/"
    # Its import library, under the name MinGW-w64 gives them.
    cp "$libdeflate_source/libdeflate.lib" "$prefix/lib/libdeflate.dll.a"
    cp "$libdeflate_source/libdeflate.dll" "$prefix/bin/"
    step "libdeflate: strip" x86_64-w64-mingw32-strip --strip-unneeded "$prefix/bin/libdeflate.dll"
fi
cmake_build googletest "$(source_dir googletest)" -DBUILD_GMOCK=OFF
# Debian's source has no Git tags to take the version from, so it is told
# the version, as Debian's own build does.
benchmark_version=$(dpkg-query -W -f='${source:Upstream-Version}\n' libbenchmark-dev | head -n 1)
cmake_build benchmark "$(source_dir benchmark)" -DGIT_VERSION="$benchmark_version" \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF
cmake_build qt "$(source_dir qt6-base)" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "${qt_options[@]}"

# Qt's own texts in Russian, where Qt looks for them: translations/ in its
# prefix, or beside a program that carries its Qt.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_ru.qm "$prefix/translations/"

# The licences of what a Windows package ships from here, and of the
# compiler's runtime DLLs that it ships beside: Debian's copyright file of
# each source package (of those built here, from the source itself), as
# licences/<source>.copyright, and in licences/sources one line each,
# "<source>=<version>", followed by the sources that Debian built it with
# (Built-Using: GCC's own for its runtime), so that the package can say
# where the source is to be had.  The copyright files name the full texts
# of common licences in Debian's common-licenses, which a Windows machine
# lacks: those go into licences/common-licenses.
licences="$prefix/licences"
mkdir -p "$licences/common-licenses"
for package in "${sources[@]}"; do
    name=${package%%=*}
    case $name in
    qt6-base | libjpeg-turbo | libpng1.6 | libdeflate) ;;
    *) continue ;;  # GoogleTest and Google Benchmark: the tests' alone
    esac
    cp "$(source_dir "$name")/debian/copyright" "$licences/$name.copyright"
    echo "$package" >>"$licences/sources"
done
# Debian's own builds: zlib for MinGW-w64, GCC's runtime (libstdc++,
# libgcc, libssp), winpthreads, and Qt's texts in Russian.
for binary in libz-mingw-w64 gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev \
              qt6-translations-l10n; do
    package=$(source_of "$binary")
    cp "/usr/share/doc/$binary/copyright" "$licences/${package%%=*}.copyright"
    built_using=$(dpkg-query -W -f='${Built-Using}\n' "$binary" | head -n 1 |
                  sed -E 's/ \(= /=/g; s/\)//g; s/,//g')
    echo "$package${built_using:+ $built_using}" >>"$licences/sources"
done
grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$licences"/*.copyright |
    sort -u | while read -r text; do
        cp -L "$text" "$licences/common-licenses/"
    done

# What no Windows build of ours uses: libjpeg-turbo's programs, manuals
# and documents.
rm -f "$prefix"/bin/*.exe
rm -rf "$prefix/share/man" "$prefix/share/doc" "$prefix/doc"

touch "$done_mark"
echo "$(du -sh "$prefix" | cut -f1) in $prefix" >&2
echo "$prefix"
