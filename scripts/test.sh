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
  # Many tests spend their time waiting on timers and on the substitute boards' real-time
  # pace, so two tests per processor keep the processors busy.
  ctest --preset "$preset" -j "$((2 * $(nproc)))" --timeout 600
done
