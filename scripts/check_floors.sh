#!/usr/bin/env bash
# Fails when a source under src/ includes a header from a higher floor than its own. The
# floors and their order come from cmake/Floors.cmake; includes are "floor/..." relative to
# src/, and a name without a folder is a file beside the includer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
floors=$(sed -n '/set(GAVO_FLOORS/,/)/p' "$here/cmake/Floors.cmake" | tr -d '()' | sed 's/set GAVO_FLOORS//')
cd "$here/src"
find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort | xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk -v floors="$floors" '
    BEGIN { n = split(floors, list, /[[:space:]]+/); for (i = 1; i <= n; ++i) if (list[i] != "") rank[list[i]] = i }
    {
      split($0, parts, ":"); file = parts[1]; line = parts[2]
      split(file, path, "/"); own = path[1]
      if (!(own in rank)) { printf "src/%s: src/%s is not a floor in cmake/Floors.cmake\n", file, own; bad = 1; next }
      match($0, /"[^"]*"/); header = substr($0, RSTART + 1, RLENGTH - 2)
      if (index(header, "/") == 0) next
      split(header, target, "/"); other = target[1]
      if (!(other in rank)) next
      if (rank[other] > rank[own]) {
        printf "src/%s:%s includes %s from the higher floor src/%s\n", file, line, header, other; bad = 1
      }
    }
    END { exit bad }'
