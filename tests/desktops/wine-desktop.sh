#!/bin/sh
# Starts and stops the desktop on which the Windows build's tests run again
# on Qt's windows platform: Xvfb with openbox, and on it the Wine server of
# the programs' prefix, so that every program run meanwhile draws there.
# Everything it makes stays in <folder>: the display's name, the pids and
# the logs.  <runner...> is the build's emulator (tools/wine-run.sh with
# its prefix).
#
#     wine-desktop.sh start <folder> <runner...>
#     wine-desktop.sh run <folder> <command...>   runs a command on it
#     wine-desktop.sh stop <folder> <runner...>
set -eu
action=$1
folder=$2
shift 2
# What runs here draws through Wine's X11 driver.
export QT_QPA_PLATFORM=windows

end() {
  # $1: the process whose pid is in $folder/$1.pid
  [ -f "$folder/$1.pid" ] || return 0
  pid=$(cat "$folder/$1.pid")
  rm -f "$folder/$1.pid"
  kill "$pid" 2>/dev/null || return 0
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
}

stop() {
  if [ -f "$folder/display" ]; then
    DISPLAY=$(cat "$folder/display") "$@" --stop || true
    rm -f "$folder/display"
  fi
  end openbox
  end xvfb
}

case $action in
start)
  stop "$@"
  mkdir -p "$folder"
  # Xvfb picks a free display and writes its number; its output goes to
  # files, so that the test that starts it ends while it runs on.  A screen
  # larger than the window, as a desktop's is, at 150 % and 200 % too
  # (1524 x 807 and 2032 x 1076 pixels, and the frame).
  rm -f "$folder/display.number"
  Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp \
    3>"$folder/display.number" >"$folder/xvfb.log" 2>&1 </dev/null &
  echo $! >"$folder/xvfb.pid"
  tries=0
  until [ -s "$folder/display.number" ]; do
    if ! kill -0 "$(cat "$folder/xvfb.pid")" 2>/dev/null || [ "$tries" -ge 100 ]; then
      echo "Xvfb did not start:" >&2
      cat "$folder/xvfb.log" >&2
      stop "$@"
      exit 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  DISPLAY=:$(cat "$folder/display.number")
  export DISPLAY
  openbox --sm-disable >"$folder/openbox.log" 2>&1 </dev/null &
  echo $! >"$folder/openbox.pid"
  # A window manager names itself on the root window once it manages windows.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$(cat "$folder/openbox.pid")" 2>/dev/null || [ "$tries" -ge 100 ]; then
      echo "openbox did not start:" >&2
      cat "$folder/openbox.log" >&2
      stop "$@"
      exit 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "$DISPLAY" >"$folder/display"
  "$@" --start >"$folder/wine.log" 2>&1 </dev/null
  ;;
run)
  DISPLAY=$(cat "$folder/display")
  export DISPLAY
  exec "$@"
  ;;
stop)
  stop "$@"
  ;;
*)
  echo "usage: $0 start|stop <folder> <runner...> | run <folder> <command...>" >&2
  exit 2
  ;;
esac
