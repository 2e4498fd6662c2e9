#!/usr/bin/env bash
# Starts a program on the substitute boards under a virtual X display and saves a
# screenshot of the whole screen.
#   bash scripts/screenshot.sh QLdaqTest 1280x800 out.png
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-QLdaqTest}"
size="${2:-1280x800}"
out="$(realpath -m "${3:-$root/screenshots/$program-$size.png}")"
mkdir -p "$(dirname "$out")"
bin="$root/build/release/bin/$program"
[ -x "$bin" ] || bash "$root/scripts/build.sh" release

work="$(mktemp -d)"
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
# Its own settings and board state, so the picture does not depend on earlier runs.
(cd "$work" && QLSIM_STATE_DIR="$work/state" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$bin" >/dev/null 2>&1) &
app=$!
sleep "${SCREENSHOT_DELAY:-3}"
DISPLAY="$display" import -window root "$out"
echo "$out"
