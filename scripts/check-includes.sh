#!/usr/bin/env bash
# Fails when an #include runs against the folders' dependency direction, naming each line:
#   programs -> main -> (setup, terminals, registers, calibration, download, bringup)
#            -> acquisition -> (spectrum, board) -> platform
# A folder includes itself and folders below it, never one beside it (the tool folders, or
# spectrum and board, never include each other). The substitute boards (simulator/) include
# only board/. Tests in <folder>/tests/ include what their folder may, their folder, the
# shared helpers in tests/ and the substitute; the shared helpers include acquisition/ and
# below and the substitute; the benchmarks include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z '*.cpp' '*.h' | xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk '
BEGIN {
    split("platform:0 board:1 spectrum:1 acquisition:2 setup:3 terminals:3 registers:3 calibration:3 download:3 bringup:3 main:4 programs:5", pairs, " ")
    for (i in pairs) { split(pairs[i], kv, ":"); rank[kv[1]] = kv[2] }
    bad = 0
}
# Whether code of folder `from` may include a header of folder `to`.
function allowed(from, to) {
    if (from == to) return 1
    if (from == "simulator") return to == "board"
    if (from == "bench") return (to in rank) || to == "simulator"
    if (!(from in rank) || !(to in rank)) return 0
    return rank[to] < rank[from]
}
{
    file = $0; sub(/:.*/, "", file)
    line = $0; sub(/^[^:]*:/, "", line); lineNo = line; sub(/:.*/, "", lineNo); sub(/^[0-9]+:/, "", line)
    target = line; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    if (index(target, "/") == 0) next
    to = target; sub(/\/.*/, "", to)
    from = file; sub(/\/.*/, "", from)
    if (!(to in rank) && to != "simulator" && to != "tests" && to != "bench") next
    isTest = file ~ /^[^\/]+\/tests\//
    if (from == "tests")
        ok = to == "tests" || to == "simulator" || ((to in rank) && rank[to] <= rank["acquisition"])
    else if (isTest)
        ok = to == "tests" || to == "simulator" || allowed(from, to)
    else
        ok = allowed(from, to)
    if (!ok) {
        printf "%s:%s: %s: %s/ may not include %s/\n", file, lineNo, line, from (isTest ? "/tests" : ""), to
        bad = 1
    }
}
END { exit bad }
' || { echo "includes: against the folders' direction (see above)" >&2; exit 1; }
echo "includes: clean"
