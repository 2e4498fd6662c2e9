#!/usr/bin/env bash
# Takes the README's screenshots into docs/: a run with its chart, the DO terminal and the
# clock setup dialog, each on the substitute boards with fresh settings.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
shot() {
  local name="$1" buttons="$2"
  QL_PRESS_BUTTONS="$buttons" bash "$root/scripts/screenshot.sh" QLdsaTest 1366x768 "$root/docs/$name"
}
SCREENSHOT_DELAY=6 shot run.png "btnChannel btnSelectAll btnOk btnConfig btnStart"
shot do-terminal.png "btnDOTerm btnGetDO"
shot clock-setup.png "btnClockSetup"
