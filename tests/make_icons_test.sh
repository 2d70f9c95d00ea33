#!/usr/bin/env bash
# Redraws the program's icon with tools/make_icons.sh from the sources in
# resources/, in a scratch copy with every drawn file taken out, and checks
# that the committed files are what it draws: each PNG and icon.xpm pixel
# for pixel, the Windows icon image for image.  A source edited without
# rerunning the script fails here, and so does a drawn file that the
# script no longer writes.
#
#     make_icons_test.sh <source-folder>
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for tool in rsvg-convert convert compare icotool; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps.sh --tests)" >&2; exit 1; }
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

committed=$source/resources
redrawn=$scratch/resources
cp -R "$committed" "$redrawn"
cd "$committed"
drawn=(icon.xpm windows/stereoaim.ico windows/*.png icons/hicolor/*/apps/*.png)
(cd "$redrawn" && rm -f "${drawn[@]}")
sh "$source/tools/make_icons.sh" "$redrawn"

for file in "${drawn[@]}"; do
  if [ ! -f "$redrawn/$file" ]; then
    fail "make_icons.sh no longer writes $file"
  elif [[ $file == *.ico ]]; then
    [ "$(icotool --list "$file")" = "$(cd "$redrawn" && icotool --list "$file")" ] ||
      fail "$file holds other images than make_icons.sh writes"
    mkdir "$scratch/committed-ico" "$scratch/redrawn-ico"
    icotool --extract --output="$scratch/committed-ico" "$file"
    icotool --extract --output="$scratch/redrawn-ico" "$redrawn/$file"
    for image in "$scratch/committed-ico"/*.png; do
      difference=$(compare -metric AE "$image" "$scratch/redrawn-ico/${image##*/}" null: 2>&1) || true
      [ "$difference" = 0 ] || fail "$file: ${image##*/} differs from its redrawing in $difference pixels"
    done
  else
    difference=$(compare -metric AE "$file" "$redrawn/$file" null: 2>&1) || true
    [ "$difference" = 0 ] || fail "$file differs from its redrawing in $difference pixels"
  fi
done

if ((failures)); then
  echo "$failures failures: rerun tools/make_icons.sh" >&2
  exit 1
fi
echo "The committed icons are what tools/make_icons.sh draws from their sources"
