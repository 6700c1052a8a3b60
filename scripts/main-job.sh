#!/usr/bin/env bash
# The suite's main job, run by demo.sh on the release build: the Zolt compiler compiles the
# demo project in examples/zolt into its upload file (.EEP), object file (.EEO), log (.log)
# and exported macro (.h); then it compiles demo-sim.lmc, whose SIMULATOR line hands the upload
# to the Zolt436-D simulator, and saves the simulator's screen as demo-screen.png
# (scripts/demo-screen.sh). The project is copied to an output folder first, so nothing is
# written into the source tree.
#
# Usage: scripts/main-job.sh [bin-dir] [output-dir]     (defaults: build/bin, build/demo)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$top/build/bin}" && pwd)
out=${2:-$top/build/demo}
compiler=$bin/Zoltcompiler
project=$top/examples/zolt

if [ ! -x "$compiler" ]; then
  echo "main job: $compiler is not built" >&2
  exit 1
fi

rm -rf "$out"
mkdir -p "$out"
cp -R "$project"/. "$out"/
out=$(cd "$out" && pwd)

echo "== Zoltcompiler demo.lmc (in $out)"
status=0
(cd "$out" && "$compiler" demo.lmc </dev/null) || status=$?
echo
if [ "$status" -ne 0 ]; then
  echo "main job: the compiler ended with exit code $status; see $out/demo.log" >&2
  exit "$status"
fi

echo "== outputs"
for f in demo.EEP demo.EEO demo.log demo_start.h; do
  if [ -f "$out/$f" ]; then
    printf '  %-14s %6d bytes  %s\n' "$f" "$(wc -c <"$out/$f")" "$out/$f"
  else
    echo "  $f is missing" >&2
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  exit "$status"
fi
echo
"$top/scripts/demo-screen.sh" "$bin" "$out"
