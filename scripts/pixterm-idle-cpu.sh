#!/usr/bin/env bash
# Idle CPU of Pixterm connected to a simulator: the simulator runs offscreen in a folder of
# its own, Pixterm is started in a detached tmux session with the simulator's model name,
# and both are left alone. Printed: Pixterm's CPU time over the span as a share of one core,
# and, when strace is installed, the files it opened a second (openat calls) over a few
# seconds of the same idle state.
#
#   [SPAN=seconds] [SETTLE=seconds] [BIN=dir] scripts/pixterm-idle-cpu.sh [model [pixterm]]
#
# Defaults: a span of 20 s after 5 s of settling, the programs of build/bin, the Zolt436-D.
# Two runs at the same time, the second naming another build of Pixterm, compare two
# builds under the same load.
set -uo pipefail
cd "$(dirname "$0")/.."

span=${SPAN:-20}
settle=${SETTLE:-5}
bin=${BIN:-build/bin}
model=${1:-Zolt436-D}
pixterm=${2:-$bin/Pixterm}
[ -x "$bin/$model" ] || { echo "$bin/$model is not built"; exit 2; }
[ -x "$pixterm" ] || { echo "$pixterm is not built"; exit 2; }
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dms-pixterm-idle-XXXXXX")
socket="dms-pixterm-idle-$$"
sim=
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/link" "$work/sim" "$work/term"
chmod 700 "$work/link"
export DMS_LINK_DIR="$work/link" QT_QPA_PLATFORM=offscreen
cp "$bin/$model" "$work/sim/"
cp "$pixterm" "$work/term/Pixterm"
(cd "$work/sim" && exec "./$model" >"$work/sim/out.log" 2>&1) &
sim=$!
sleep 2
tmux -L "$socket" new-session -d -x 100 -y 30 -c "$work/term" \
  "exec env DMS_LINK_DIR=$work/link ./Pixterm $model"
term=$(tmux -L "$socket" list-panes -F '#{pane_pid}' | head -n 1)
sleep "$settle"
[ -d "/proc/$term" ] || { echo "Pixterm ended"; exit 1; }

# Nanoseconds all threads of a process have run (the scheduler's own accounting).
cpu_ns() {
  local t run sum=0
  for t in /proc/"$1"/task/*; do
    read -r run _ <"$t/schedstat" 2>/dev/null && sum=$((sum + run))
  done
  echo "$sum"
}

before=$(cpu_ns "$term")
start=$(date +%s%N)
sleep "$span"
end=$(date +%s%N)
after=$(cpu_ns "$term")
awk -v u="$((after - before))" -v w="$((end - start))" -v s="$span" -v m="$model" \
  -v p="$pixterm" 'BEGIN { printf "%s on the %s simulator, idle %d s: %.2f %% of a core\n", p, m, s, 100 * u / w }'

if command -v strace >/dev/null; then
  secs=5
  timeout -s INT "$secs" strace -c -f -e trace=openat -p "$term" -o "$work/strace.txt" 2>/dev/null
  calls=$(awk '$NF == "openat" { print $4 }' "$work/strace.txt")
  awk -v c="${calls:-0}" -v s="$secs" 'BEGIN { printf "  openat: %d calls in %d s, %.0f a second\n", c, s, c / s }'
fi
