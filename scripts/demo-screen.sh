#!/usr/bin/env bash
# The simulator part of the main job: the Zolt compiler compiles examples/zolt/demo-sim.lmc
# (in the output folder the main job prepared); its SIMULATOR line hands the upload file to
# the Zolt436-D simulator, which programs it and runs it. The screen is then read from the
# running simulator over the program link (build/libexec/simscreen) and saved as
# demo-screen.png, and the simulator is closed.
#
# Without a display the simulator runs in a virtual X server (xvfb-run) when one is
# installed, else on Qt's offscreen platform. A private link directory keeps the demo apart
# from simulators the user is running.
#
# Usage: scripts/demo-screen.sh <bin-dir> <output-dir>
set -euo pipefail
inner=""
if [ "${1:-}" = "--inner" ]; then  # run again by xvfb-run: the display is there
  inner=1
  shift
fi
bin=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
helper=$bin/../libexec/simscreen
for f in "$bin/Zoltcompiler" "$bin/Zolt436-D" "$helper"; do
  if [ ! -x "$f" ]; then
    echo "demo screen: $f is not built" >&2
    exit 1
  fi
done

run() {
  (cd "$out" && "$bin/Zoltcompiler" demo-sim.lmc </dev/null) &&
    "$helper" Zolt436-D "$out/demo-screen.png" --close </dev/null
}

if [ -n "$inner" ]; then
  run
  exit
fi

link_dir=$(mktemp -d)
chmod 700 "$link_dir"
trap 'rm -rf "$link_dir"' EXIT
export DMS_LINK_DIR=$link_dir

if [ -n "${DISPLAY:-}" ]; then
  echo "== Zolt436-D on the display $DISPLAY"
  run
elif command -v xvfb-run >/dev/null 2>&1 &&
     xvfb-run -a true >/dev/null 2>&1; then
  echo "== Zolt436-D in a virtual X server (xvfb-run)"
  xvfb-run -a "$0" --inner "$bin" "$out"
else
  echo "== Zolt436-D on the offscreen platform (no display)"
  QT_QPA_PLATFORM=offscreen run
fi
echo "== the simulator's screen: $out/demo-screen.png"
