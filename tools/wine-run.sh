#!/usr/bin/env bash
# Runs Windows programs under Wine in a Wine prefix of their own, which the
# first use creates:
#
#   tools/wine-run.sh PREFIX [--dlls=DIR:DIR...] [--dpi=N] PROGRAM.exe [ARGUMENTS...]
#                                       runs one program, its DLLs found in
#                                       the folders given, on a display of N
#                                       pixels per inch (96, 100 %, unless
#                                       given)
#   tools/wine-run.sh PREFIX [--dlls=...] --start
#                                       keeps one Wine server running
#   tools/wine-run.sh PREFIX [--dlls=...] --stop
#                                       ends it, and every program in PREFIX
#
# Without --start, each program starts a Wine server and its services, which
# costs seconds, and they hold the program's output open for seconds after
# it ends; a test run starts one first, away from any test's output, and
# stops it at the end, whatever happened.
#
# Programs run in a UTF-8 locale, so that a Unix file name in any script
# reaches them as the same Windows name; with Wine's own messages off
# (unless WINEDEBUG asks for some), without the Mono and Gecko that Wine
# would offer to install into a new prefix, and without the menu entries
# and file associations that Wine would make on this machine's desktop for
# the Start-menu entries and file types of a prefix.  The prefix has what a Windows machine has for the faces the
# window names, Arial and MS Sans Serif: Debian's metric-compatible
# Liberation Sans, through Wine's font replacements.
#
# Qt's settings (QT_QPA_PLATFORM and every other QT_ variable) reach the
# program: Wine hands a Windows program no variable whose name starts with
# QT_, so that the host's own Qt settings stay out, but hands on WINEQT_FOO
# as QT_FOO.
#
# A program on Qt's windows platform (the default) draws through Wine's
# driver for the X display in DISPLAY; every other program, on Qt's
# offscreen platform say, runs without one.  Wine binds a prefix to the
# display driver of its first window, so programs with a display run in a
# prefix of their own beside PREFIX: PREFIX-display.  There Wine moves,
# sizes and frames the windows itself, as Windows does, and not the X
# window manager (Wine's X11 driver setting Managed N): Wine 10 leaves
# maximising a managed window to the manager, and openbox, which maximises
# only windows whose border may be dragged, refuses the fixed border that
# Windows maximises.  A display of another
# density than 96 pixels per inch is the setting of a prefix too (Windows'
# LogPixels, the user's scale: 144 for 150 %), in PREFIX-display-<N>dpi;
# its programs start a Wine server of their own.  Off the windows
# platform Qt reads fonts from one folder instead of asking Windows:
# Liberation's, unless QT_QPA_FONTDIR names another.
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY
case "${QT_QPA_PLATFORM:-windows}" in
windows*) ;;
*)
    unset DISPLAY
    if [ -z "${QT_QPA_FONTDIR-}" ]; then
        fonts=$(dirname "$(fc-match -f '%{file}' 'Liberation Sans')")
        export QT_QPA_FONTDIR="Z:${fonts//\//\\}"
    fi
    ;;
esac
base_prefix=$WINEPREFIX
[ -z "${DISPLAY-}" ] || WINEPREFIX="$WINEPREFIX-display"

if [[ "${1-}" == --dlls=* ]]; then
    # Windows finds a program's DLLs in the folders of its PATH; Wine's
    # drive Z: is this machine's root.
    windows_dirs=()
    IFS=: read -r -a unix_dirs <<<"${1#--dlls=}"
    for dir in "${unix_dirs[@]}"; do
        windows_dirs+=("Z:${dir//\//\\}")
    done
    export WINEPATH
    WINEPATH=$(IFS=';'; echo "${windows_dirs[*]}")
    shift
fi
# The display's density, where it is not the prefix's own 96.
dpi=
if [[ "${1-}" == --dpi=* ]]; then
    if [ -n "${DISPLAY-}" ] && [ "${1#--dpi=}" != 96 ]; then
        dpi=${1#--dpi=}
        WINEPREFIX="$WINEPREFIX-${dpi}dpi"
    fi
    shift
fi

case "${1-}" in
--stop)
    [ ! -d "$WINEPREFIX" ] || wineserver -k 2>/dev/null || true
    exit 0
    ;;
--start)
    # One that a run cut short left behind would never end by itself.
    [ ! -d "$WINEPREFIX" ] || wineserver -k 2>/dev/null || true
    "$0" "$base_prefix" cmd /c exit </dev/null >/dev/null 2>&1
    # The server of that program ends by itself; then one that stays.
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    "$0" "$base_prefix" cmd /c exit </dev/null >/dev/null 2>&1
    exit 0
    ;;
esac

for name in $(compgen -e); do
    case "$name" in
    QT_*) export "WINE$name=${!name}" ;;
    esac
done

# Programs may start side by side in a fresh prefix: one creates it, and the
# others wait for that.
mkdir -p "$(dirname "$WINEPREFIX")"
dpi=$dpi flock "$WINEPREFIX.lock" bash -c '
    [ ! -d "$WINEPREFIX" ] || exit 0
    wine wineboot --init 2>/dev/null
    settings="$WINEPREFIX/settings.reg"
    printf "%s\r\n" "Windows Registry Editor Version 5.00" "" \
        "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]" \
        "\"Arial\"=\"Liberation Sans\"" "\"MS Sans Serif\"=\"Liberation Sans\"" "" \
        "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]" "\"Managed\"=\"N\"" >"$settings"
    if [ -n "$dpi" ]; then
        printf "%s\r\n" "" "[HKEY_CURRENT_USER\\Control Panel\\Desktop]" \
            "\"LogPixels\"=dword:$(printf %08x "$dpi")" >>"$settings"
    fi
    wine regedit /S "Z:${settings//\//\\}" 2>/dev/null
    rm "$settings"
    # Wine 10 reads the density of the screens from the registry as the
    # Wine server of the prefix and its desktop start: those that wrote it
    # end first, and the program starts new ones.
    wineserver -w
'
exec wine "$@"
