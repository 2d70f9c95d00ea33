#!/usr/bin/env bash
# Installs the built tree into a scratch prefix, builds the Debian package
# and unpacks it into a scratch root, and checks what lands in each: the
# program, the desktop entry (valid, in both languages), the icon (the same
# pixels as the window's), the sample pair, and nothing else.
#
#     package_test.sh <build-folder> <source-folder>
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in desktop-file-validate compare dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
done

expected_files="bin/stereoaim
share/applications/stereoaim.desktop
share/icons/hicolor/32x32/apps/stereoaim.png
share/stereoaim/samples/disparity.txt
share/stereoaim/samples/left.bmp
share/stereoaim/samples/right.bmp"

# check_tree <what> <prefix>
check_tree() {
  local what=$1 prefix=$2
  local files
  files=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  [ "$files" = "$expected_files" ] ||
    fail "$what holds other files than expected:"$'\n'"$files"

  [ -x "$prefix/bin/stereoaim" ] || fail "$what: the program is not executable"

  local entry=$prefix/share/applications/stereoaim.desktop
  if [ -f "$entry" ]; then
    local report
    report=$(desktop-file-validate "$entry" 2>&1) || fail "$what: desktop-file-validate: $report"
    if grep -Eq 'error:|warning:' <<<"$report"; then
      fail "$what: desktop-file-validate: $report"
    fi
    for line in 'Exec=stereoaim' 'Icon=stereoaim' 'Type=Application' \
                'Categories=Graphics;Science;'; do
      grep -qxF "$line" "$entry" || fail "$what: the entry lacks $line"
    done
    for key in 'Name' 'Name\[ru\]' 'Comment' 'Comment\[ru\]'; do
      grep -Eq "^$key=.+" "$entry" || fail "$what: the entry has no $key"
    done
    grep -q '^Name\[ru\]=.*стереопар' "$entry" || fail "$what: the Russian name is not Russian"
  fi

  local icon=$prefix/share/icons/hicolor/32x32/apps/stereoaim.png
  if [ -f "$icon" ]; then
    local differing
    differing=$(compare -metric AE "$icon" "$source/resources/icon.xpm" null: 2>&1) || true
    [ "$differing" = "0" ] ||
      fail "$what: the icon differs from resources/icon.xpm in $differing pixels (rerun tools/make_glyphs.py)"
    [ "$(identify -format '%wx%h' "$icon")" = "32x32" ] || fail "$what: the icon is not 32 x 32"
  fi

  for name in left.bmp right.bmp disparity.txt; do
    cmp -s "$prefix/share/stereoaim/samples/$name" "$build/samples/$name" ||
      fail "$what: samples/$name differs from the one the build wrote"
  done
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "cmake --install" "$scratch/prefix"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$scratch"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single .deb" >&2; exit 1; }
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = "stereoaim" ] || fail "the package is not named stereoaim"
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libturbojpeg0; do
  # a whole name in the comma-separated list, with or without a version
  grep -Eq "(^|, )$package( \(|,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package has no maintainer"
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "the package has no description"

dpkg -x "$deb" "$scratch/root"
check_tree "the package" "$scratch/root/usr"
[ "$(cd "$scratch/root" && ls -A)" = "usr" ] || fail "the package installs outside /usr"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "package ${deb##*/}: $(dpkg-deb -f "$deb" Depends)"
