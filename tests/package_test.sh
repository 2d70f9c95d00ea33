#!/usr/bin/env bash
# Builds the Debian package, runs Debian's checkers on it, and checks what
# lands in the package and in a plain `cmake --install`: the program, the
# desktop entry and AppStream metadata (valid, in both languages), the icon
# at every size (one picture, the 32 px one the window's own), the manual
# pages (clean, fitting a terminal), the copyright and changelog, the
# sample pair, and nothing else.  The package is for the architecture its
# program was built for, a cross build's too, and depends on that
# architecture's libraries.
#
# lintian must report no error and no warning, except that the maintainer
# address is not a real one while it is the placeholder at localhost that
# the build uses unless a packager sets STEREOAIM_MAINTAINER.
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
for tool in desktop-file-validate appstreamcli lintian compare identify dpkg-deb \
            dpkg-parsechangelog man readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps.sh --tests)" >&2; exit 1; }
done

id=io.github.stereoaim.stereoaim
icon_sizes="16 24 32 48 64 128 256"
# white, blue, brown: sorted, upper case, as icon_colours gives them
icon_palette="#0080FF #804000 #FFFFFF"

# icon_colours: the #rrggbb colours named in the input, each once.
icon_colours() {
  { grep -o '#[0-9A-Fa-f]\{6\}' || true; } | tr 'a-f' 'A-F' | LC_ALL=C sort -u | paste -sd ' ' -
}
pages="man1/stereoaim.1.gz ru/man1/stereoaim.1.gz"

expected_files=$(
  {
    echo bin/stereoaim
    echo "share/applications/$id.desktop"
    echo "share/metainfo/$id.metainfo.xml"
    for size in $icon_sizes; do echo "share/icons/hicolor/${size}x${size}/apps/$id.png"; done
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    for page in $pages; do echo "share/man/$page"; done
    echo share/doc/stereoaim/copyright
    echo share/doc/stereoaim/changelog.gz
    for name in left.bmp right.bmp disparity.txt; do echo "share/stereoaim/samples/$name"; done
  } | LC_ALL=C sort)

# reports_problems <output>: whether a checker's output holds an error, a
# warning or a note ("E:", "W:", "I:" or "error:", "warning:").
reports_problems() {
  grep -Eq '^\s*([EWI]|error|warning):' <<<"$1"
}

# check_desktop_files <what> <usr-folder>
check_desktop_files() {
  local what=$1 usr=$2 report

  local entry=$usr/share/applications/$id.desktop
  if [ -f "$entry" ]; then
    report=$(desktop-file-validate "$entry" 2>&1) || fail "$what: desktop-file-validate: $report"
    if grep -Eq 'error:|warning:' <<<"$report"; then
      fail "$what: desktop-file-validate: $report"
    fi
    for line in 'Exec=stereoaim' "Icon=$id" 'Type=Application' \
                'Categories=Graphics;Science;'; do
      grep -qxF "$line" "$entry" || fail "$what: the entry lacks $line"
    done
    for key in 'Name' 'Name\[ru\]' 'Comment' 'Comment\[ru\]'; do
      grep -Eq "^$key=.+" "$entry" || fail "$what: the entry has no $key"
    done
    grep -q '^Name\[ru\]=.*стереопар' "$entry" || fail "$what: the Russian name is not Russian"
  fi

  local metainfo=$usr/share/metainfo/$id.metainfo.xml
  if [ -f "$metainfo" ]; then
    report=$(appstreamcli validate --no-net "$metainfo" 2>&1) && ! reports_problems "$report" ||
      fail "$what: appstreamcli validate: $report"
    # The tree as a whole: the launchable entry is where the metadata says.
    report=$(appstreamcli validate-tree --no-net "$(dirname "$usr")" 2>&1) && ! reports_problems "$report" ||
      fail "$what: appstreamcli validate-tree: $report"
    # What software centres need from it, which the validator does not ask;
    # it lists a release of this version.
    for part in "<id>$id</id>" '<project_license>MIT</project_license>' \
                "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
                '<summary xml:lang="ru">' '<p xml:lang="ru">' \
                '<content_rating type="oars-' '<screenshot type="default">' \
                "<release version=\"$version\"" \
                '<image type="source"[^>]*>https://[^<]*/docs/screenshot.png</image>'; do
      grep -q "$part" "$metainfo" || fail "$what: the metainfo lacks $part"
    done
  fi
}

# check_icons <what> <usr-folder>: every size is the size its folder says,
# opaque, in the icon's three colours only (a white ground, blue and brown
# strokes, crisp at every size), and shows the same picture as the largest;
# the 32 px one is the window's own icon, pixel for pixel; the scalable one
# asks for crisp edges in those colours.
check_icons() {
  local what=$1 usr=$2 size icon opaque difference colours
  local theme=$usr/share/icons/hicolor
  local largest=$theme/256x256/apps/$id.png
  for size in $icon_sizes; do
    icon=$theme/${size}x${size}/apps/$id.png
    [ -f "$icon" ] || continue
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] ||
      fail "$what: the $size px icon is $(identify -format '%w x %h' "$icon")"
    opaque=$(identify -format '%[opaque]' "$icon")
    [ "${opaque,,}" = true ] ||
      fail "$what: the $size px icon is not wholly opaque"
    colours=$(icon_colours < <(convert "$icon" -alpha off -depth 8 -unique-colors txt:-))
    [ "$colours" = "$icon_palette" ] ||
      fail "$what: the $size px icon is in $(wc -w <<<"$colours") colours, not the three $icon_palette: ${colours:0:80}"
    # Root mean square difference from the largest scaled down, 0 to 1,
    # both softened by a pixel: scaling down blends the edges that the icon
    # draws crisp, and the small sizes drawn for their own grid move a line
    # by up to a pixel, which the softening forgives.  The same picture
    # differs by up to about 0.07 (at 16 px); another (mirrored, its colours
    # swapped, shifted an eighth, a ring left out) by 0.12 or more.
    difference=$(convert "$icon" -blur 0x1 \( "$largest" -resize "${size}x${size}!" -blur 0x1 \) \
                   -metric RMSE -compare -format '%[distortion]' info: 2>&1) || true
    awk -v d="$difference" 'BEGIN { exit !(d ~ /^[0-9.]+(e-?[0-9]+)?$/ && d < 0.1) }' ||
      fail "$what: the $size px icon is not the picture of the 256 px one (difference $difference)"
  done
  icon=$theme/32x32/apps/$id.png
  if [ -f "$icon" ]; then
    difference=$(compare -metric AE "$icon" "$source/resources/icon.xpm" null: 2>&1) || true
    [ "$difference" = "0" ] ||
      fail "$what: the 32 px icon differs from the window's (resources/icon.xpm) in $difference pixels (rerun tools/make_icons.sh)"
  fi
  # The root element may span lines; read the file as one.
  local svg
  svg=$(tr '\n' ' ' <"$theme/scalable/apps/$id.svg")
  grep -q '<svg[^>]* viewBox="0 0 32 32"' <<<"$svg" ||
    fail "$what: the scalable icon is no SVG of the icon's grid"
  grep -q '<svg[^>]* shape-rendering="crispEdges"' <<<"$svg" ||
    fail "$what: the scalable icon does not ask for crisp edges"
  colours=$(icon_colours <<<"$svg")
  [ "$colours" = "$icon_palette" ] ||
    fail "$what: the scalable icon is in $colours, not $icon_palette"
}

# check_manual_pages <what> <usr-folder>: each renders without a complaint
# from groff (as lintian renders it), fits an 80-column terminal, and is
# the page of this version in its language.
check_manual_pages() {
  local what=$1 usr=$2 page file complaints text
  for page in $pages; do
    file=$usr/share/man/$page
    [ -f "$file" ] || continue
    complaints=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null) ||
      fail "$what: man cannot render $page"
    [ -z "$complaints" ] || fail "$what: groff complains about $page: $complaints"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$file" 2>&1)
    [ "$(LC_ALL=C.UTF-8 wc -L <<<"$text")" -le 80 ] ||
      fail "$what: $page has lines wider than 80 columns"
    grep -q "^stereoaim $version " <<<"$text" || fail "$what: $page is not of version $version"
    case $page in
      ru/*) grep -q '^ИМЯ' <<<"$text" && grep -q 'stereoaim - исследование попадания точек стереопары' <<<"$text" ||
              fail "$what: $page is not the Russian page" ;;
      *) grep -q '^NAME' <<<"$text" && grep -q 'stereoaim - study how the points of a stereo pair correspond' <<<"$text" ||
           fail "$what: $page is not the English page" ;;
    esac
  done
}

# check_documents <what> <usr-folder>: the copyright file in Debian's
# machine-readable format under the project's licence, and a changelog
# whose latest entry is this version.
check_documents() {
  local what=$1 usr=$2
  local docs=$usr/share/doc/stereoaim
  if [ -f "$docs/copyright" ]; then
    for line in 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
                'Files: *' 'License: Expat' ' Permission is hereby granted, free of charge, to any person obtaining a copy'; do
      grep -qxF "$line" "$docs/copyright" || fail "$what: the copyright file lacks \"$line\""
    done
  fi
  if [ -f "$docs/changelog.gz" ]; then
    gzip -dc "$docs/changelog.gz" >"$scratch/changelog"
    [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1)" = "$version" ] ||
      fail "$what: the changelog's latest entry is not version $version"
  fi
}

# check_file_list <what> <usr>: exactly the expected files, the program
# executable.
check_file_list() {
  local what=$1 usr=$2
  local files
  files=$(cd "$usr" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  [ "$files" = "$expected_files" ] ||
    fail "$what holds other files than expected:"$'\n'"$(diff <(echo "$expected_files") <(echo "$files"))"
  [ -x "$usr/bin/stereoaim" ] || fail "$what: the program is not executable"
}

# check_tree <what> <root>: the files under <root>/usr.
check_tree() {
  local what=$1 usr=$2/usr
  check_file_list "$what" "$usr"
  check_desktop_files "$what" "$usr"
  check_icons "$what" "$usr"
  check_manual_pages "$what" "$usr"
  check_documents "$what" "$usr"
  for name in left.bmp right.bmp disparity.txt; do
    cmp -s "$usr/share/stereoaim/samples/$name" "$build/samples/$name" ||
      fail "$what: samples/$name differs from the one the build wrote"
  done
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$scratch"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single .deb" >&2; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)

[ "$(dpkg-deb -f "$deb" Package)" = "stereoaim" ] || fail "the package is not named stereoaim"
depends=$(dpkg-deb -f "$deb" Depends)
# The libraries as dpkg-shlibdeps finds them, under the names of the
# release this machine runs (tools/releases.txt), and what the program needs
# at run time that no link shows: the fonts of its layout, Qt's translations.
libraries="libc6 $("$source/tools/release.sh" qt-core) libqt6gui6 libqt6widgets6 libjpeg62-turbo
           $("$source/tools/release.sh" png) libdeflate0"
for package in $libraries fonts-liberation2 qt6-translations-l10n; do
  # a whole name in the comma-separated list, with or without a version
  grep -Eq "(^|, )$package( \(|,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# Qt's Wayland plugin, so that the program runs natively on a Wayland desktop.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -Eq "(^|, )qt6-wayland( \(|,|$)" <<<"$recommends" || fail "Recommends lacks qt6-wayland: $recommends"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package has no maintainer"

# lintian exits 2 when it finds an error, 1 when it cannot check at all.
status=0
lintian "$deb" >"$scratch/lintian.log" 2>"$scratch/lintian.err" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 2 ]; then
  fail "lintian did not run: $(cat "$scratch/lintian.err")"
fi
# Tags look like "E: stereoaim: bogus-mail-host Maintainer name@localhost".
complaints=$(grep -E '^[EW]: ' "$scratch/lintian.log" |
               grep -Ev '^E: [^ ]+ bogus-mail-host(-in-debian-changelog)? .*@localhost\b' || true)
[ -z "$complaints" ] || fail "lintian:"$'\n'"$complaints"

dpkg -x "$deb" "$scratch/root"
check_tree "the package" "$scratch/root"
# The package is for the architecture the program was built for, as the
# program's ELF header names it, whatever machine built it; the libraries
# it depends on are that architecture's packages, as installed here.
architecture=$(dpkg-deb -f "$deb" Architecture)
machine=$(readelf -h "$scratch/root/usr/bin/stereoaim" | sed -n 's/^ *Machine: *//p')
case $machine in
  'Advanced Micro Devices X86-64') program_architecture=amd64 ;;
  AArch64) program_architecture=arm64 ;;
  *) program_architecture=$(dpkg --print-architecture) ;;
esac
[ "$architecture" = "$program_architecture" ] ||
  fail "the package is for $architecture, the program for $program_architecture ($machine)"
case ${deb##*/} in
  *_"$architecture".deb) ;;
  *) fail "the package's file name ${deb##*/} does not name its architecture $architecture" ;;
esac
for package in $libraries; do
  dpkg-query -W -f='${Status}' "$package:$architecture" 2>/dev/null | grep -q 'install ok installed' ||
    fail "Depends names $package, which is not installed for $architecture"
done
[ "$(cd "$scratch/root" && ls -A)" = "usr" ] || fail "the package installs outside /usr"

# cmake --install follows the same install rules as the package: the same
# files, byte for byte, but for the program, which only the package strips.
cmake --install "$build" --prefix "$scratch/install/usr" >/dev/null
check_file_list "cmake --install" "$scratch/install/usr"
while read -r file; do
  [ "$file" = bin/stereoaim ] || cmp -s "$scratch/root/usr/$file" "$scratch/install/usr/$file" ||
    fail "cmake --install: $file differs from the package's"
done <<<"$expected_files"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "package ${deb##*/} ($architecture): $depends"
echo "lintian: no error or warning but for the placeholder maintainer address"
