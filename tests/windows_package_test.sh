#!/usr/bin/env bash
# Builds the Windows installer and the portable ZIP, and installs, starts
# and uninstalls the installer under Wine as a user would, in a Wine prefix
# of its own, on the X display in DISPLAY (Qt's windows platform):
#
# - the ZIP holds what the installer installs: the program, the DLLs,
#   plugins and texts it loads, the sample pair and the licences, with
#   every DLL and plugin folder named in the licences' overview;
# - the installer installs silently (/S) into Program Files, lists the
#   program in Windows' Apps (the uninstall key) and makes a Start-menu
#   entry for the program with the sample pair's folder as its working
#   folder;
# - the program started through that entry shows its window, runs in the
#   samples folder, loads every DLL and plugin of its own from its folder,
#   with none missing, and reads Qt's Russian texts from its translations;
# - the uninstaller that Apps names removes, silently, everything the
#   installer made: no file, Start-menu entry or registry key is left.
#   (NSIS's uninstaller runs from a copy of itself in the temporary folder,
#   which is left there.)
#
#     windows_package_test.sh <build-folder> <wine-run.sh>
set -euo pipefail
build=$1
wine_run=$2
scratch=$(mktemp -d)
# The Wine prefix's processes end with it, whatever happened.
prefix=$scratch/wine
trap 'WINEPREFIX="$prefix-display" wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in cpack lnkinfo xdotool wine wineserver; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (tools/install-deps.sh --tests)" >&2; exit 1; }
done
[ -n "${DISPLAY-}" ] || { echo "FAIL: no DISPLAY to show the program on" >&2; exit 1; }
# The program starts as from the Start menu, with none of Qt's settings.
unset QT_QPA_PLATFORM
wine() { "$wine_run" "$prefix" "$@"; }
# What Wine's programs in the prefix write to the registry and disk is
# written once they have all ended.
settle() { WINEPREFIX="$prefix-display" wineserver -w; }

# The installer and the ZIP.
cpack -G "NSIS;ZIP" --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
installers=("$scratch"/package/*-win64.exe)
zips=("$scratch"/package/*-win64.zip)
[ ${#installers[@]} -eq 1 ] && [ -f "${installers[0]}" ] || { echo "FAIL: cpack made no single installer" >&2; exit 1; }
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "FAIL: cpack made no single ZIP" >&2; exit 1; }
installer=${installers[0]}
zip=${zips[0]}
echo "installer $(stat -c %s "$installer") bytes, ZIP $(stat -c %s "$zip") bytes"

# The ZIP's files, within its one top folder.
top=$(basename "$zip" .zip)
cmake -E tar tf "$zip" | grep -v '/$' >"$scratch/zip-files"
if grep -qv "^$top/" "$scratch/zip-files"; then
  fail "the ZIP has files outside $top/"
fi
sed "s|^$top/||" "$scratch/zip-files" | LC_ALL=C sort >"$scratch/shipped"
for file in stereoaim.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
            imageformats/qgif.dll imageformats/qico.dll \
            imageformats/qjpeg.dll translations/qtbase_ru.qm libstdc++-6.dll \
            samples/left.bmp samples/right.bmp samples/disparity.txt \
            LICENSE.txt licences/README.txt licences/qt6-base.txt licences/common-licenses/LGPL-3.txt; do
  grep -qxF "$file" "$scratch/shipped" || fail "the package lacks $file"
done
# One style, Windows' own, in the plugin the Qt built names for it
# (qwindowsvistastyle.dll, or with Windows 11's style qmodernwindowsstyle.dll).
styles=$(grep -E '^styles/' "$scratch/shipped" || true)
grep -qxE 'styles/q(windowsvista|modernwindows)style\.dll' <<<"$styles" && [ "$(wc -l <<<"$styles")" -eq 1 ] ||
  fail "the package ships no single Windows style: ${styles:-none}"
# Qt's test library and the platforms of the tests are the tests' alone.
for file in Qt6Test.dll platforms/qoffscreen.dll platforms/qminimal.dll qt.conf; do
  ! grep -qxF "$file" "$scratch/shipped" || fail "the package ships $file"
done
# Every DLL beside the program and every plugin folder has its licence.
mkdir -p "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$zip")
overview=$scratch/zip/$top/licences/README.txt
grep -q $'\r$' "$overview" || fail "licences/README.txt has no Windows line ends"
for dll in $(grep -E '^[^/]+\.dll$' "$scratch/shipped"); do
  grep -qF "$dll" "$overview" || fail "licences/README.txt does not name $dll"
done
for folder in $(grep -E '^[^/]+/[^/]+\.dll$' "$scratch/shipped" | cut -d/ -f1 | sort -u); do
  grep -qF "$folder\\" "$overview" || fail "licences/README.txt does not name $folder\\"
done
for record in $(grep -o 'Record: [^[:space:]]*' "$overview" | cut -d' ' -f2); do
  grep -qxF "licences/$record" "$scratch/shipped" || fail "licences/$record, named in the overview, is not shipped"
done
grep -q 'Source: qt6-base 6\.' "$overview" || fail "the overview names no version of qt6-base"

# A fresh Wine prefix, and what its drive C: holds before the install.
wine cmd /c exit
settle
drive_c=$prefix-display/drive_c
list_drive_c() {
  (cd "$drive_c" && find . \( -type f -o -type l \) ! -path './users/*/Temp/*' | LC_ALL=C sort)
}
list_drive_c >"$scratch/before"

# The silent install.
start=$(date +%s%N)
wine "$installer" /S
settle
echo "installed in $((($(date +%s%N) - start) / 1000000)) ms"
folder="$drive_c/Program Files/stereoaim"
[ -d "$folder" ] || { echo "FAIL: nothing installed in C:\\Program Files\\stereoaim" >&2; exit 1; }
(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/installed"
diff <(grep -vxF Uninstall.exe "$scratch/installed") "$scratch/shipped" >"$scratch/install-diff" ||
  fail "the installer's files and the ZIP's differ: $(cat "$scratch/install-diff")"
grep -qxF Uninstall.exe "$scratch/installed" || fail "no uninstaller in the installed folder"

# Listed in Apps.
apps_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\stereoaim'
wine reg query "$apps_key" >"$scratch/apps" 2>&1 || fail "no uninstall key $apps_key"
for entry in 'DisplayName +REG_SZ +stereoaim$' 'DisplayVersion +REG_SZ +[0-9]+\.[0-9]+\.[0-9]+$' \
             'Publisher +REG_SZ +.+' 'DisplayIcon +REG_SZ +C:\\Program Files\\stereoaim\\stereoaim\.exe$' \
             'UninstallString +REG_SZ +"C:\\Program Files\\stereoaim\\Uninstall\.exe"$'; do
  tr -d '\r' <"$scratch/apps" | grep -Eq "^ +$entry" || fail "the uninstall key has no $entry"
done

# The Start-menu entry: the program, started in the samples folder.
entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/stereoaim/stereoaim.lnk"
[ -f "$entry" ] || { echo "FAIL: no Start-menu entry stereoaim\\stereoaim.lnk" >&2; exit 1; }
# (lnkinfo 20240423 writes each backslash of a path doubled, 20181227 as it is.)
lnkinfo "$entry" | sed 's/\\\\/\\/g' >"$scratch/entry"
target=$(sed -n 's/^\s*Local path\s*: //p' "$scratch/entry")
working=$(sed -n 's/^\s*Working directory\s*: //p' "$scratch/entry")
[ "$target" = 'C:\Program Files\stereoaim\stereoaim.exe' ] || fail "the Start-menu entry starts \"$target\""
[ "$working" = 'C:\Program Files\stereoaim\samples' ] || fail "the Start-menu entry starts in \"$working\""

# Started through the entry, as the Start menu does (ShellExecute), with
# Wine's notes of each DLL loaded and each file opened.
WINEDEBUG=+loaddll,trace+file wine start /unix "$entry" 2>"$scratch/run.log"
window=""
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --classname '^stereoaim\.exe$' 2>/dev/null | head -n 1) || true
  [ -z "$window" ] || break
  sleep 0.5
done
if [ -z "$window" ]; then
  fail "the program showed no window within 60 s"
  grep -E 'err:|Loaded' "$scratch/run.log" | head -n 40 >&2 || true
else
  pid=$(xdotool getwindowpid "$window")
  [ "$(readlink -f "/proc/$pid/cwd")" = "$(readlink -f "$folder/samples")" ] ||
    fail "the program runs in $(readlink "/proc/$pid/cwd"), not in the samples folder"
  # Every DLL of its own (not Wine's) comes from its folder: a DLL found
  # elsewhere would be loaded as native from there.
  loaded=$(grep -o 'Loaded L"[^"]*" at [0-9A-F]*: native' "$scratch/run.log" | cut -d'"' -f2 || true)
  for dll in stereoaim.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
             'platforms\\qwindows.dll' "${styles//\//\\\\}"; do
    grep -qxF "C:\\\\Program Files\\\\stereoaim\\\\$dll" <<<"$loaded" ||
      fail "the program did not load $dll from its folder"
  done
  elsewhere=$(grep -vF 'C:\\Program Files\\stereoaim\\' <<<"$loaded" || true)
  [ -z "$elsewhere" ] || fail "the program loaded DLLs from elsewhere: $elsewhere"
  # Wine's loader names each DLL it could not find; its other notes are
  # not about the package (Wine 10 notes a thread that ended while a DLL
  # with thread-local data loaded).
  missing=$(grep 'err:module:import_dll' "$scratch/run.log" || true)
  [ -z "$missing" ] || fail "DLLs are missing: $missing"
  grep -qF 'CreateFileW L"\\\\?\\C:\\Program Files\\stereoaim\\translations\\qtbase_ru.qm" GENERIC_READ' \
    "$scratch/run.log" || fail "the program did not read Qt's texts from translations\\qtbase_ru.qm"
fi
WINEPREFIX="$prefix-display" wineserver -k 2>/dev/null || true
settle

# Uninstalled as Apps does it, through its UninstallString; the uninstaller
# hands over to its copy in the temporary folder and ends.
uninstaller=$(tr -d '\r' <"$scratch/apps" | sed -n 's/^ *UninstallString *REG_SZ *"\(.*\)"$/\1/p')
wine "$uninstaller" /S
settle
[ ! -e "$folder" ] || fail "the uninstaller left $(cd "$folder" && find . | head -n 5 | tr '\n' ' ')"
[ ! -e "$(dirname "$entry")" ] || fail "the uninstaller left the Start-menu folder stereoaim"
for key in "$apps_key" 'HKLM\Software\stereoaim developers' 'HKCU\Software\stereoaim developers'; do
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the registry key $key"
done
list_drive_c >"$scratch/after"
diff "$scratch/before" "$scratch/after" >"$scratch/left" ||
  fail "drive C: differs from before the install: $(cat "$scratch/left")"
if grep -il stereoaim "$prefix-display"/*.reg; then
  fail "the registry still names stereoaim: $(grep -i stereoaim "$prefix-display"/*.reg | head -n 5)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "The installer installs, starts from its Start-menu entry and uninstalls cleanly"
