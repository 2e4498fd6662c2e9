#!/usr/bin/env bash
# Installs what the build needs, then builds and runs the tests of each preset named
# (default: the optimised build and both sanitizer builds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

presets=("$@")
[ "${#presets[@]}" -gt 0 ] || presets=(release asan tsan)

for preset in "${presets[@]}"; do
  echo "== $preset"
  bash scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$(nproc)" --timeout 600
done
