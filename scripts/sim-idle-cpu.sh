#!/usr/bin/env bash
# Idle CPU of the simulator programs: each one is started offscreen in a folder of its own,
# left alone, and the CPU time of all its threads over a fixed span is printed as a share of
# one core, with its ratio to the limit (0.2 %: "x_limit" below 1 meets it).
#
#   scripts/sim-idle-cpu.sh [-t span-seconds] [-w settle-seconds] [-b bin-dir] [model ...]
#
# Defaults: a span of 30 s after 10 s of settling, build/bin, all nine models. Two rounds:
# "first start" (no memory image: the demonstration stream programs the image and runs) and
# "started again" (the image the first round wrote back at its exit). All programs of a round
# run at the same time; the figures are CPU time, so a busy machine stretches nothing.
set -uo pipefail
cd "$(dirname "$0")/.."

span=30
settle=10
bin=build/bin
while getopts "t:w:b:h" opt; do
  case $opt in
    t) span=$OPTARG ;;
    w) settle=$OPTARG ;;
    b) bin=$OPTARG ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
models=("$@")
[ ${#models[@]} -eq 0 ] &&
  models=(Zolt436-D LOM450-E LOM450K-E LOM436-D LOM436-C LOM422-C LOM422-D LOM416-C LOM412-B)
LIMIT=0.2

for m in "${models[@]}"; do
  [ -x "$bin/$m" ] || { echo "$bin/$m is not built (cmake --build build --target $m)"; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/dms-idle-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Nanoseconds every thread of a process has run (the scheduler's own accounting).
cpu_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$t" 2>/dev/null && total=$((total + run))
  done
  echo "$total"
}

mkdir -p "$work/link"
chmod 700 "$work/link"
export DMS_LINK_DIR="$work/link" QT_QPA_PLATFORM=offscreen

round() {
  local title=$1 i
  pids=()
  for m in "${models[@]}"; do
    mkdir -p "$work/$m"
    cp "$bin/$m" "$work/$m/"
    (cd "$work/$m" && exec "./$m" >"$work/$m/out.log" 2>&1) &
    pids+=($!)
  done
  sleep "$settle"
  local before=() start end
  for i in "${!models[@]}"; do before[i]=$(cpu_ns "${pids[i]}"); done
  start=$(date +%s%N)
  sleep "$span"
  end=$(date +%s%N)
  echo "$title: CPU over ${span} s after ${settle} s, limit ${LIMIT} % of a core"
  printf '  %-10s %10s %8s\n' model cpu_pct x_limit
  for i in "${!models[@]}"; do
    local used=$(($(cpu_ns "${pids[i]}") - before[i]))
    awk -v m="${models[i]}" -v u="$used" -v w="$((end - start))" -v l="$LIMIT" \
      'BEGIN { p = 100 * u / w; printf "  %-10s %10.3f %8.2f\n", m, p, p / l }'
  done
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait "${pids[@]}" 2>/dev/null
  pids=()
}

round "first start"
round "started again"
