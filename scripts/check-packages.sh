#!/usr/bin/env bash
# Unpacks the Debian packages into a temporary root (no root rights, nothing installed) and
# starts each program from there under the offscreen platform with fresh settings, once
# through its link in usr/bin and once through its desktop entry's command. Each start must
# list the boards of a known substitute board set, exit cleanly, leave its settings file in
# the folder it was started in and write nothing into the unpacked tree.
#   bash scripts/check-packages.sh [folder holding the .deb files]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
debs="${1:-$root/build/release/packages}"

work="$(mktemp -d)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
tree="$work/root"
for deb in "$debs"/qltest_*.deb "$debs"/qltest-substitute-boards_*.deb; do
  dpkg-deb -x "$deb" "$tree"
done
# As installed, the programs' folder is not theirs to write.
chmod -R a-w "$tree/usr"
touch "$work/unpacked"

fail() {
  echo "check-packages: $*" >&2
  exit 1
}

# Two boards under serial numbers and slots of their own; the programs list them as
# "<n>: <model>, serial <serial>, slot <slot>".
cat >"$work/boards.ini" <<'INI'
[board]
model = 0x1120
board_type = 0x0201
seq_no = 0x0042
slot = 7
[board]
model = 0x1210
board_type = 0x0201
seq_no = 0x0043
slot = 8
INI
expected=$'0: serial 02010042, slot 7\n1: serial 02010043, slot 8'

# Runs a program's command in a fresh folder and checks the boards it lists.
#   start <program> <folder> <command...>
start() {
  local program="$1" folder="$2" listed
  shift 2
  mkdir -p "$folder"
  listed="$(cd "$folder" && env QT_QPA_PLATFORM=offscreen QL_LIST_BOARDS=1 \
    QLSIM_CONFIG="$work/boards.ini" QLSIM_STATE_DIR="$work/state" timeout 120 "$@")" ||
    fail "$program: '$*' did not exit cleanly"
  [ "$(sed -E 's/^([0-9]+): .+, serial/\1: serial/' <<<"$listed")" = "$expected" ] ||
    fail "$program: '$*' listed other boards:"$'\n'"$listed"
}

for program in QLdaqTest QLdsaTest; do
  start "$program" "$work/$program-path" "$tree/usr/bin/$program"
  [ -f "$work/$program-path/QLdaqTest.ini" ] || fail "$program kept no settings file"

  entry="$tree/usr/share/applications/$(tr '[:upper:]' '[:lower:]' <<<"$program").desktop"
  read -ra command <<<"$(sed -n 's/^Exec=//p' "$entry")"
  # Run from a folder of its own: the entry must choose the folder itself.
  start "$program" "$work/$program-menu" env XDG_DATA_HOME="$work/data" "$tree${command[0]}" \
    "${command[@]:1}"
  [ -f "$work/data/$program/QLdaqTest.ini" ] || fail "$program's menu start kept no settings"
  echo "$program: listed the substitute boards from usr/bin and from its menu entry"
done

written="$(find "$tree" -newer "$work/unpacked")"
[ -z "$written" ] || fail "the programs wrote into their installed tree:"$'\n'"$written"
