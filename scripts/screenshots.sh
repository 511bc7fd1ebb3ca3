#!/usr/bin/env bash
# screenshots.sh [--program PATH] [--out DIR] [--readme]
#
# Starts the program on a private virtual display and saves a picture of every page of the
# main window, each with a row of its list selected, as DIR/page1.png ... page6.png (the
# window walks itself through the pages: HV_TOUR_SHOTS, app/main/window_tour.h). With
# --readme the first page also becomes docs/main-window.png, the picture in the README.
#
# Defaults: the program build/release/bin/hintvault (with the catalogue database beside it),
# pictures in build/release/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
prog=$PWD/build/release/bin/hintvault
out=$PWD/build/release/screenshots
readme=0
while [ $# -gt 0 ]; do
  case $1 in
    --program) prog=$(realpath "$2"); shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --readme) readme=1; shift ;;
    *) echo "usage: $0 [--program PATH] [--out DIR] [--readme]" >&2; exit 2 ;;
  esac
done
[ -x "$prog" ] || { echo "no program at $prog (build the release preset first)" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out"/page[1-6].png
runtime=$(mktemp -d); chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
# No one can click a message box on the virtual display: messages go to the terminal.
XDG_RUNTIME_DIR=$runtime HV_REPORT_EVENTS=1 HV_SPLASH_WAIT_MS=0 HV_TOUR_SHOTS=$out \
HV_INSTANCE_KEY=hv-screenshots-$$ \
  timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" "$prog"
for i in 1 2 3 4 5 6; do
  f=$out/page$i.png
  [ -s "$f" ] || { echo "missing $f" >&2; exit 1; }
  # A blank (all one colour) picture means nothing was drawn.
  sd=$(/usr/bin/convert "$f" -format '%[fx:standard_deviation]' info:)
  awk -v s="$sd" 'BEGIN { exit !(s > 0.01) }' || { echo "blank picture $f" >&2; exit 1; }
done
if [ "$readme" = 1 ]; then
  cp "$out/page1.png" docs/main-window.png
  echo "docs/main-window.png updated"
fi
echo "Pictures of the six pages: $out/page1.png ... page6.png"
