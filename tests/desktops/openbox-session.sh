#!/bin/sh
# Runs a program on the X server in DISPLAY as on a desktop: under openbox,
# started first and stopped after it.  Ends with the program's status.
#
#     xvfb-run -a openbox-session.sh [emulator...] <program> [argument...]
#
# A native build has no emulator, which CMake 3.31 and later hand on as an
# empty first argument (earlier ones as none): it is dropped.
set -eu
if [ $# -gt 0 ] && [ -z "$1" ]; then
  shift
fi
openbox --sm-disable >/dev/null 2>&1 </dev/null &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# A window manager names itself on the root window once it manages windows.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$wm" 2>/dev/null || [ "$tries" -ge 100 ]; then
    echo "openbox did not start" >&2
    exit 1
  fi
  sleep 0.1
  tries=$((tries + 1))
done
status=0
"$@" || status=$?
exit "$status"
