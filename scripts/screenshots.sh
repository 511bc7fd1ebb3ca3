#!/usr/bin/env bash
# screenshots.sh [--program PATH] [--out DIR] [--readme]
#
# Starts the program on a private virtual display and saves a picture of every page of the
# main window, each with a row of its list selected, as DIR/page1.png ... page6.png, then of
# the four entry editors (editor-Teditpc.png, editor-Teditpc-files.png, editor-TEditwalk.png,
# editor-TEditkon.png, editor-TEditown.png), the rating and statistics windows (rating.png,
# stats.png), the add dialogs (add-Taddnewtitl.png, add-Taddkonsole.png, add-Taddown.png) and
# the favourites window (favourites.png), the console page on one platform with a title search
# (console-search.png) and the two filter windows with results (filter-condition.png,
# whats-new.png), the data exchange windows (exchange-Ttakeownbase.png, exchange-Tcopyownb.png,
# exchange-Tupdateform.png, exchange-Tonline.png), the link manager's windows and the Info
# menu's statistics and history (links-*.png, info-*.png), the PC cheats page in four skins
# and without one (skin-dark.png, skin-office2007.png, skin-green.png, skin-future3.png,
# skin-none.png); the window walks itself through them: HV_TOUR_SHOTS,
# app/main/window_tour.h.
# The walk adds a picture, a note and a file to entries, so it runs a copy of the program
# beside a copy of its catalogue in a scratch folder. With --readme the first page, the first
# page in "Skin Dark" and the PC cheats editor also become docs/main-window.png,
# docs/main-window-skinned.png and docs/entry-editor.png, the README's pictures.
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
[ -s "$(dirname "$prog")/hintvault.edb" ] || { echo "no catalogue beside $prog" >&2; exit 1; }
mkdir -p "$out"
shots=(page1 page2 page3 page4 page5 page6 editor-Teditpc editor-Teditpc-files editor-TEditwalk
       editor-TEditkon editor-TEditown rating stats add-Taddnewtitl add-Taddkonsole add-Taddown
       favourites console-search filter-condition whats-new search-engine search-info
       exchange-Ttakeownbase
       exchange-Tcopyownb exchange-Tupdateform exchange-Tonline
       links-Turladd links-Turledi links-Turlsortby links-Turlfavo info-Tcheatstats info-Thistory
       skin-dark skin-office2007 skin-green skin-future3 skin-none)
for s in "${shots[@]}"; do rm -f "$out/$s.png"; done
runtime=$(mktemp -d); chmod 700 "$runtime"
work=$(mktemp -d)
trap 'rm -rf "$runtime" "$work"' EXIT
# The program finds its catalogue beside the executable: run copies of both.
cp "$prog" "$work/hintvault"
cp "$(dirname "$prog")/hintvault.edb" "$work/hintvault.edb"
prog=$work/hintvault
# A usage log of the last weeks for the history window, and a favourites folder of shortcut
# files in a Windows-compatible prefix of its own for the favourites window.
for d in $(seq 57 -3 0); do
  printf '  %s   |  %02d:15:00   |  %d\r\n' "$(date -d "-$d days" +%y.%m.%d)" $((8 + d % 12)) \
    $(((d * 7919) % 5400 + 300))
done > "$work/cheatlog.txt"
fav=$work/prefix/drive_c/users/${USER:-user}/Favorites
mkdir -p "$fav/Games"
for site in gamefaqs.example gamecheats.example speedrun.example/wiki; do
  printf '[InternetShortcut]\r\nURL=http://www.%s/\r\n' "$site" > "$fav/${site%%.*}.url"
done
printf '[InternetShortcut]\r\nURL=http://www.moddb.example/\r\n' > "$fav/Games/moddb.url"
# No one can click a message box on the virtual display: messages go to the terminal.
USER=${USER:-user} WINEPREFIX=$work/prefix XDG_RUNTIME_DIR=$runtime HV_REPORT_EVENTS=1 HV_SPLASH_WAIT_MS=0 HV_TOUR_SHOTS=$out \
HV_INSTANCE_KEY=hv-screenshots-$$ \
  timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" "$prog"
for s in "${shots[@]}"; do
  f=$out/$s.png
  [ -s "$f" ] || { echo "missing $f" >&2; exit 1; }
  # A blank (all one colour) picture means nothing was drawn.
  sd=$(/usr/bin/convert "$f" -format '%[fx:standard_deviation]' info:)
  awk -v s="$sd" 'BEGIN { exit !(s > 0.01) }' || { echo "blank picture $f" >&2; exit 1; }
done
if [ "$readme" = 1 ]; then
  cp "$out/page1.png" docs/main-window.png
  cp "$out/editor-Teditpc.png" docs/entry-editor.png
  cp "$out/skin-dark.png" docs/main-window-skinned.png
  echo "docs/main-window.png, docs/main-window-skinned.png and docs/entry-editor.png updated"
fi
echo "Pictures of the six pages, the four editors and their windows, the add dialogs and the favourites window: $out/*.png"
