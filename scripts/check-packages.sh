#!/usr/bin/env bash
# Unpacks the Debian packages into a temporary root (no root rights needed, nothing
# installed), validates the desktop entries and the AppStream metainfo, and starts each
# program from there under the offscreen platform with fresh settings, once through its link
# in usr/bin and once through its desktop entry's command. Each start must list the boards of
# a known substitute board set, exit cleanly, leave its settings file in the folder it was
# started in, take the user's data folder for its own files and write nothing into the
# unpacked tree, also when run as root.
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
mkdir -p "$work/home"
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
  # A home of its own: nothing reaches the home of whoever runs the check.
  listed="$(cd "$folder" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME \
    -u XDG_CACHE_HOME HOME="$work/home" QT_QPA_PLATFORM=offscreen QL_LIST_BOARDS=1 \
    QLSIM_CONFIG="$work/boards.ini" QLSIM_STATE_DIR="$work/state" timeout 120 "$@")" ||
    fail "$program: '$*' did not exit cleanly"
  [ "$(sed -E 's/^([0-9]+): .+, serial/\1: serial/' <<<"$listed")" = "$expected" ] ||
    fail "$program: '$*' listed other boards:"$'\n'"$listed"
}

for program in QLdaqTest QLdsaTest; do
  # Root may write into the tree: the program must choose its data folder by where it lies.
  start "$program" "$work/$program-path" env XDG_DATA_HOME="$work/path-data" \
    "$tree/usr/bin/$program"
  [ -f "$work/$program-path/QLdaqTest.ini" ] || fail "$program kept no settings file"
  [ -d "$work/path-data/$program" ] || fail "$program did not take the user's data folder"

  # The desktop entry and the metainfo carry the application id the program gives itself.
  entries=("$tree"/usr/share/applications/*."$program".desktop)
  [ -f "${entries[0]}" ] || fail "$program has no desktop entry"
  entry="${entries[0]}"
  id="$(basename "$entry" .desktop)"
  desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
  metainfo="$tree/usr/share/metainfo/$id.metainfo.xml"
  appstreamcli validate --no-net --explain "$metainfo" >/dev/null ||
    fail "$metainfo does not validate:"$'\n'"$(appstreamcli validate --no-net "$metainfo")"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not launch $id.desktop"
  grep -qx "StartupWMClass=$program" "$entry" || fail "$entry names another window class"
  for size in 48x48 256x256; do
    icon="$tree/usr/share/icons/hicolor/$size/apps/$(sed -n 's/^Icon=//p' "$entry").png"
    [ "$(file -b "$icon" | cut -d, -f2 | tr -d ' ')" = "$size" ] || fail "$icon is not $size"
  done

  read -ra command <<<"$(sed -n 's/^Exec=//p' "$entry")"
  # Run from a folder of its own: the entry must choose the folder itself.
  start "$program" "$work/$program-menu" env XDG_DATA_HOME="$work/data" "$tree${command[0]}" \
    "${command[@]:1}"
  [ -f "$work/data/$program/QLdaqTest.ini" ] || fail "$program's menu start kept no settings"
  echo "$program: listed the substitute boards from usr/bin and from its menu entry"
done

written="$(find "$tree" -newer "$work/unpacked")"
[ -z "$written" ] || fail "the programs wrote into their installed tree:"$'\n'"$written"

version="$(dpkg-deb -f "$(ls "$debs"/qltest_*.deb)" Version)"
[ "$("$tree/usr/bin/qlsim-serial-device" --version)" = "qlsim-serial-device $version" ] ||
  fail "qlsim-serial-device does not print its version $version"
