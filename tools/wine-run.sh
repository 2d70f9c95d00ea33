#!/usr/bin/env bash
# Runs Windows programs under Wine in a Wine prefix of their own, which the
# first use creates:
#
#   tools/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]   runs one program
#   tools/wine-run.sh PREFIX --start    keeps one Wine server running
#   tools/wine-run.sh PREFIX --stop     ends it, and every program in PREFIX
#
# Without --start, each program starts a Wine server and its services, which
# costs seconds, and they hold the program's output open for seconds after
# it ends; a test run starts one first, away from any test's output, and
# stops it at the end, whatever happened.
#
# Programs run in a UTF-8 locale, so that a Unix file name in any script
# reaches them as the same Windows name; without a display, with Wine's own
# messages off, and without the Mono and Gecko that Wine would offer to
# install into a new prefix.
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

case "${1-}" in
--stop)
    [ ! -d "$WINEPREFIX" ] || wineserver -k 2>/dev/null || true
    exit 0
    ;;
--start)
    "$0" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
    # The server of that program ends by itself; then one that stays.
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    "$0" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1
    exit 0
    ;;
esac

# Programs may start side by side in a fresh prefix: one creates it, and the
# others wait for that.
mkdir -p "$(dirname "$WINEPREFIX")"
flock "$WINEPREFIX.lock" bash -c '[ -d "$WINEPREFIX" ] || wine wineboot --init 2>/dev/null'
exec wine "$@"
