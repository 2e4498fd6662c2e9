#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the benchmarks and the packaging need.
# Safe to run again: apt-get skips what is already there. With QL_DEPS_INSTALLED=1 in the
# environment (.ci/run sets it once it has run this) it does nothing.
set -euo pipefail
[ -z "${QL_DEPS_INSTALLED:-}" ] || exit 0

packages=(
  build-essential cmake ninja-build pkg-config g++-multilib mold
  qt6-base-dev qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libkissfft-dev
  xvfb xauth x11-apps imagemagick clang clang-format
  dpkg-dev file lintian librsvg2-bin desktop-file-utils appstream
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
