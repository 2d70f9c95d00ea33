#!/bin/sh
# Starts and stops the headless Weston on which the tests that show windows
# run again under Wayland, with the one seat that WestonSeat.so gives it.
# Everything it makes stays in <folder>: the runtime folder its clients take
# as XDG_RUNTIME_DIR, with the socket <socket> in it, its pid and its log.
#
#     weston.sh start <folder> <socket> <seat-module> [weston]
#     weston.sh stop <folder>
set -eu
action=$1
folder=$2

stop() {
  [ -f "$folder/weston.pid" ] || return 0
  pid=$(cat "$folder/weston.pid")
  rm -f "$folder/weston.pid"
  kill "$pid" 2>/dev/null || return 0
  # Until it has gone, removing its socket on the way out.
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
}

case $action in
start)
  socket=$3
  seat=$4
  weston=${5:-weston}
  stop
  mkdir -p "$folder/runtime"
  # Clients take the runtime folder, and Weston a module outside its own
  # folder, only as an absolute path.
  folder=$(cd "$folder" && pwd)
  seat=$(cd "$(dirname "$seat")" && pwd)/$(basename "$seat")
  chmod 700 "$folder/runtime"
  rm -f "$folder/runtime/$socket" "$folder/runtime/$socket.lock" "$folder/weston.log"
  # Never idle (an idle desktop shell locks the screen and gives no window
  # the keyboard); an output larger than the window, so that maximising it
  # shows the new space.  Its output goes to files, so that the test that
  # starts it ends while it runs on.
  XDG_RUNTIME_DIR=$folder/runtime "$weston" --backend=headless-backend.so --socket="$socket" \
    --no-config --idle-time=0 --width=1280 --height=1024 --modules="$seat" \
    --log="$folder/weston.log" >"$folder/weston.out" 2>&1 </dev/null &
  echo $! >"$folder/weston.pid"
  tries=0
  until [ -S "$folder/runtime/$socket" ]; do
    if ! kill -0 "$(cat "$folder/weston.pid")" 2>/dev/null || [ "$tries" -ge 100 ]; then
      echo "Weston did not start:" >&2
      cat "$folder/weston.out" "$folder/weston.log" >&2 2>/dev/null || true
      stop
      exit 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start <folder> <socket> <seat-module> [weston] | stop <folder>" >&2
  exit 2
  ;;
esac
