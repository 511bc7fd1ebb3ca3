#!/usr/bin/env bash
# screenshot.sh PROGRAM OUT.png [ARGS...]: starts PROGRAM on a private virtual display, waits
# until its main window is up, saves a screenshot and closes the program cleanly.
set -euo pipefail
prog=$1; out=$2; shift 2
wait_s=${HV_SHOT_WAIT:-6}
runtime=$(mktemp -d); chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$0" "${@:3}" & pid=$!
  sleep "$2"
  import -window root "$1"
  # The virtual screen has no window manager and a black root: cut the picture to the window.
  /usr/bin/convert "$1" -bordercolor black -border 1 -trim +repage "$1"
  kill -TERM $pid 2>/dev/null || true
  for i in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -KILL $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
' "$prog" "$out" "$wait_s" "$@"
rm -rf "$runtime"
test -s "$out"
