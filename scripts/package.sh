#!/usr/bin/env bash
# Builds the Debian packages qltest and qltest-substitute-boards from the optimised build
# into build/release/packages/ and prints their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
out=build/release/packages
rm -f "$out"/*.deb
(cd build/release && cpack -G DEB >/dev/null)
ls "$PWD/$out"/*.deb
