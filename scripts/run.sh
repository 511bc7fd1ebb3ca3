#!/usr/bin/env bash
# Installs what is missing, builds the release preset, makes sure a catalogue database lies
# beside the program and starts it. Without a display the program runs on a virtual display;
# a screenshot of the main window is saved under the build folder and the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Let compiler caches hit across clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin=$PWD/build/release/bin
if [ ! -e "$bin/hintvault.edb" ] && "$bin/hvdb" help 2>/dev/null | grep -q create-catalogue; then
  "$bin/hvdb" create-catalogue "$bin/hintvault.edb"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${HV_HEADLESS:-0}" != 1 ]; then
  exec "$bin/hintvault" "$@"
fi
shot=$PWD/build/release/screenshot-main.png
# No one can click a message box on the virtual display: messages go to this terminal instead.
export HV_REPORT_EVENTS=1
bash scripts/screenshot.sh "$bin/hintvault" "$shot"
echo "Screenshot of the main window: $shot"
