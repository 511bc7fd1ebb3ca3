#!/usr/bin/env bash
# main-window-timing.sh [--program PATH] [--entries N]
#
# Times the main window on a large catalogue: makes a catalogue of N entries (default
# 100 000) beside a copy-free link to the program in a scratch folder, starts the program on a
# virtual display with HV_TOUR_TIMING=1 (app/main/window_tour.h) and prints its "timing:"
# lines: window creation, first paint, page switches, selecting a row and scrolling the PC
# list to the end, the entry editor, the title search from Enter until the PC list is painted
# (a common and a rare fragment), a console platform, and the filter windows' buttons until
# their lists are painted (medians of 20 runs). Uses the release build by default (build/release/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
prog=$PWD/build/release/bin/hintvault
entries=100000
while [ $# -gt 0 ]; do
  case $1 in
    --program) prog=$(realpath "$2"); shift 2 ;;
    --entries) entries=$2; shift 2 ;;
    *) echo "usage: $0 [--program PATH] [--entries N]" >&2; exit 2 ;;
  esac
done
bin=$(dirname "$prog")
[ -x "$prog" ] && [ -x "$bin/hvdb" ] || { echo "need hintvault and hvdb in $bin" >&2; exit 1; }
work=$bin/timing-$entries
mkdir -p "$work"
# The program looks for its database beside the executable: run a copy from the folder.
cp -f "$prog" "$work/hintvault"
if [ ! -s "$work/hintvault.edb" ]; then
  echo "making a catalogue of $entries entries ..."
  /usr/bin/time -f "catalogue made in %e s" "$bin/hvdb" create-catalogue "$work/hintvault.edb" \
    --entries "$entries"
fi
runtime=$(mktemp -d); chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
XDG_RUNTIME_DIR=$runtime HV_REPORT_EVENTS=1 HV_SPLASH_WAIT_MS=0 HV_TOUR_TIMING=1 \
HV_INSTANCE_KEY=hv-timing-$$ \
  timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" "$work/hintvault" 2>&1 |
  grep -E '^(timing|message):' || true
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
