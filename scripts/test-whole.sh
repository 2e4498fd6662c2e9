#!/usr/bin/env bash
# Runs every test binary of a build once as one process, in shuffled order, all binaries at
# the same time: tests must not depend on each other's leftovers or order. Each runs from an
# empty folder under a temporary HOME; afterwards that HOME, the folder and the real HOME
# must hold nothing new.
#   bash scripts/test-whole.sh [preset, default release]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$root/build/${1:-release}/bin"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
touch "$work/started"
# Sub-second time stamps: files the tests write are newer than this one.
sleep 0.01

binaries=()
for test in "$bin"/*_tests; do
  [ -x "$test" ] && binaries+=("$(basename "$test")")
done
[ "${#binaries[@]}" -gt 0 ] || { echo "test-whole: no test binaries in $bin" >&2; exit 1; }

pids=()
for name in "${binaries[@]}"; do
  mkdir -p "$work/$name/home" "$work/$name/run"
  (cd "$work/$name/run" &&
    env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME \
      HOME="$work/$name/home" QT_QPA_PLATFORM=offscreen \
      "$bin/$name" --gtest_shuffle --gtest_brief=1 >"$work/$name/log" 2>&1) &
  pids+=($!)
done

failed=0
for i in "${!binaries[@]}"; do
  name="${binaries[$i]}"
  if wait "${pids[$i]}"; then
    echo "$name: passed as one shuffled process"
  else
    echo "$name: FAILED as one shuffled process:" >&2
    tail -n 40 "$work/$name/log" >&2
    failed=1
  fi
  left="$(find "$work/$name/home" "$work/$name/run" -mindepth 1)"
  if [ -n "$left" ]; then
    echo "$name left files in its HOME or current folder:"$'\n'"$left" >&2
    failed=1
  fi
done

# The tests never see the real HOME, so nothing there may be newer than the start (but for
# the compiler cache of builds running beside, and this tree when it lies there).
if [ -n "${HOME:-}" ] && [ -d "$HOME" ]; then
  new="$(find "$HOME" -xdev -newer "$work/started" -not -path "$root/*" \
    -not -path "$HOME/.cache/ccache/*" -print 2>/dev/null | head -n 20 || true)"
  if [ -n "$new" ]; then
    echo "test-whole: files changed in the real HOME while the tests ran:"$'\n'"$new" >&2
    failed=1
  fi
fi
exit "$failed"
