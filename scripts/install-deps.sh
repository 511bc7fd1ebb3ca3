#!/usr/bin/env bash
# Installs exactly the Debian 12 packages the project needs that are missing; fast when all
# are present. Runs apt-get update at most once.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkgconf ccache git
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev zlib1g-dev libcrypto++-dev libsqlite3-dev sqlite3
  qt6-base-dev libgl-dev libglx-dev libegl-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth x11-apps xdotool imagemagick poppler-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
