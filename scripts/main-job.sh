#!/usr/bin/env bash
# The suite's main job, run by demo.sh on the release build: each built program's smoke check.
set -euo pipefail
bin=${1:-build/bin}
found=0
for prog in "$bin"/*; do
  [ -x "$prog" ] || continue
  found=1
  echo "== $(basename "$prog")"
  "$prog" --version </dev/null || { echo "smoke check failed: $prog"; exit 1; }
done
[ "$found" = 1 ] || echo "no programs built yet"
