#!/usr/bin/env bash
# Renders the README's picture of a bring-up report, docs/bring-up-report.png: QLdsaTest's
# bring-up test of a substitute board whose register writes fail, its HTML page drawn by
# Qt's rich text (scripts/render-html.cpp, built here against the system's Qt 6).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/docs/bring-up-report.png}"
bin="$root/build/release/bin/QLdsaTest"
[ -x "$bin" ] || bash "$root/scripts/build.sh" release

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/boards.conf" <<'BOARDS'
[board]
model = 0x1210
seq_no = 0x31
[board]
model = 0x1210
seq_no = 0x32
ctr = 2
di = 1
dio_out = 1
can = 2
rs485 = 1
[fault]
entry = QlWriteDwordEx
board = 1
code = 775
count = 1
BOARDS
# Exit status 1: the board's scratch register check fails, as it should here.
status=0
(cd "$work" && QLSIM_CONFIG="$work/boards.conf" QLSIM_STATE_DIR="$work/state" \
  "$bin" --bring-up --board 1 --out "$work/reports") || status=$?
[ "$status" -eq 1 ] || { echo "the bring-up test ended with $status, not 1" >&2; exit 1; }

g++ -std=c++20 -fPIC -O1 -o "$work/render-html" "$root/scripts/render-html.cpp" \
  $(pkg-config --cflags --libs Qt6Widgets)
QT_QPA_PLATFORM=offscreen "$work/render-html" "$work"/reports/*.html "$out" 1000
echo "$out"
