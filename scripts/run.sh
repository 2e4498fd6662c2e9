#!/usr/bin/env bash
# Installs what the build needs, builds, and starts one program on the substitute boards.
#   bash scripts/run.sh QLdaqTest        (or QLdsaTest)
# The program keeps its settings file in the current folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-QLdaqTest}"
case "$program" in
  QLdaqTest|QLdsaTest) ;;
  *) echo "usage: $0 QLdaqTest|QLdsaTest" >&2; exit 2 ;;
esac
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" release
exec "$root/build/release/bin/$program"
