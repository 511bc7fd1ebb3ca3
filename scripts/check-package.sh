#!/usr/bin/env bash
# Builds the release preset, makes the Debian package with CPack and checks it: the files it
# installs (dpkg-deb --contents), dependencies taken from the linked shared libraries, and
# nothing else under /usr/bin. Prints the package's path at the end.
#   bash scripts/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
build=$PWD/build/release
rm -f "$build"/hintvault_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/hintvault_*.deb)
fail() { echo "FAIL: $*" >&2; exit 1; }

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for f in ./usr/bin/hintvault ./usr/bin/hvdb ./usr/bin/hintvault-hexedit ./usr/bin/hintvault-tetris \
    ./usr/share/applications/hintvault.desktop ./usr/share/icons/hicolor/256x256/apps/hintvault.png \
    ./usr/share/hintvault/hintvault.edb; do
  grep -qx -- "$f" <<< "$contents" || fail "$f is not in the package"
done
# Only the four programs in /usr/bin: the catalogue and the logs never go there.
extra=$(grep '^\./usr/bin/.' <<< "$contents" |
  grep -vx -e ./usr/bin/hintvault -e ./usr/bin/hvdb -e ./usr/bin/hintvault-hexedit \
    -e ./usr/bin/hintvault-tetris || true)
[ -z "$extra" ] || fail "unexpected files in /usr/bin: $extra"
# The programs are executable.
dpkg-deb --contents "$deb" | grep ' \./usr/bin/.' | grep -v '^-rwxr-xr-x' && fail "a program is not executable"

depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 zlib1g libcrypto++8 libicu72; do
  grep -q "$lib" <<< "$depends" || fail "Depends does not name $lib: $depends"
done
# The desktop entry is valid where the checker is installed.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate app/resources/hintvault.desktop || fail "desktop entry"
fi
echo "package ok: $deb"
echo "Depends: $depends"
