#!/usr/bin/env bash
# Reads back, with binutils' windres, the resources that Windows shows of
# the program: its version, in the block that Explorer's Properties and
# Task Manager read, and its icon, with every size Windows asks for.  Given
# the program built for Windows, it reads them from the program, and with
# the objdump beside windres that the program is a windowed one, which
# Windows starts without a console; given the resource script (a build for
# another system), it compiles the script first, as the Windows build does.  What they must say is taken from
# where each is stated: the version from the project, the name from the
# desktop entry, the copyright from LICENSE.
#
#     windows_resource_test.sh <windres> <stereoaim.exe | stereoaim.rc> <version> <source-folder>
set -euo pipefail
windres=$1
input=$2
version=$3
source=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

case $input in
  *.rc)
    "$windres" --input="$input" --output-format=coff --output="$scratch/resources.o"
    "$windres" --input="$scratch/resources.o" --output-format=rc >"$scratch/resources.rc"
    ;;
  *)
    "$windres" --input-format=coff --input="$input" --output-format=rc >"$scratch/resources.rc"
    subsystem=$("${windres%windres}objdump" -p "$input" | sed -n 's/^Subsystem[[:space:]]*//p')
    [[ "$subsystem" == *"(Windows GUI)" ]] ||
      fail "the program is not a windowed one: its subsystem is \"$subsystem\""
    ;;
esac
resources=$(<"$scratch/resources.rc")

# The version as Windows takes it in numbers: major, minor, patch and 0.
IFS=. read -r major minor patch _ <<<"$version"
numbers="$major, $minor, ${patch:-0}, 0"
for field in FILEVERSION PRODUCTVERSION; do
  grep -qx " $field $numbers" <<<"$resources" ||
    fail "the version resource's $field is not $numbers: $(grep " $field " <<<"$resources" || echo none)"
done
# An application (VFT_APP) for 32- and 64-bit Windows (VOS_NT_WINDOWS32).
grep -qx ' FILETYPE 0x1' <<<"$resources" || fail "the version resource is not an application's"
grep -qx ' FILEOS 0x40004' <<<"$resources" || fail "the version resource is not for Windows NT"
# Its texts in US English, in Unicode, and said to be so.
grep -q 'BLOCK "040904B0"' <<<"$resources" || fail "the version texts are not in US English, Unicode"
grep -q 'VALUE "Translation", 0x409, 1200' <<<"$resources" ||
  fail "the version resource does not name US English, Unicode, as its language"

name=$(sed -n 's/^Name=//p' "$source/resources/io.github.stereoaim.stereoaim.desktop")
copyright=$(grep -m1 '^Copyright (c) ' "$source/LICENSE")
# The holder: the line without its "Copyright (c) " and its year.
holder=${copyright#Copyright (c) }
holder=${holder#* }
licence=$(head -n1 "$source/LICENSE")
while IFS='|' read -r key expected; do
  actual=$(sed -n "s/^ *VALUE \"$key\", \"\\(.*\\)\"\$/\\1/p" <<<"$resources")
  [ "$actual" = "$expected" ] || fail "the version resource's $key is \"$actual\", not \"$expected\""
done <<EOF_VALUES
CompanyName|$holder
FileDescription|$name
FileVersion|$version
InternalName|stereoaim
LegalCopyright|$copyright; released under the $licence
OriginalFilename|stereoaim.exe
ProductName|stereoaim
ProductVersion|$version
EOF_VALUES

# The icon group that Explorer and Qt look up, with an image of each size
# Windows asks for, 32 bits a pixel; windres writes each image's width as
# the first octal escape of its line, 0 for 256.
group=$(sed -n '/^"IDI_ICON1" 14 /,/^END/p' <<<"$resources")
if [ -z "$group" ]; then
  fail "there is no icon group IDI_ICON1"
else
  sizes=$(sed -n 's/^ *"\\\([0-7]*\)\\[0-7]*\\000\\000", 1, 32, .*/\1/p' <<<"$group" |
            while read -r octal; do size=$((8#$octal)); echo $((size == 0 ? 256 : size)); done | xargs)
  [ "$sizes" = "16 20 24 32 40 48 64 256" ] ||
    fail "the icon group holds the 32-bit sizes \"$sizes\", not 16 20 24 32 40 48 64 256"
fi

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "The version and the icon are the program's"
