#!/usr/bin/env bash
# Idle CPU of the simulator programs: each one is started offscreen in a folder of its own,
# left alone, and the CPU time of all its threads over a fixed span is printed as a share of
# one core, with its ratio to the limit (0.2 %: "x_limit" below 1 meets it).
#
#   scripts/sim-idle-cpu.sh [-t span-seconds] [-w settle-seconds] [-b bin-dir] [model ...]
#
# Defaults: a span of 30 s after 10 s of settling, build/bin, all nine models. Three rounds:
# "first start" (no memory image: the demonstration stream programs the image and runs),
# "started again" (the image the first round wrote back at its exit) and "empty image" (an
# image of erased bytes: no demonstration, only the power-on screen). All programs of a round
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
    *) sed -n '2,12p' "$0"; exit 2 ;;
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

# Nanoseconds each thread of a process has run (the scheduler's own accounting), as lines
# "thread nanoseconds".
cpu_threads() {
  local t run
  for t in /proc/"$1"/task/*; do
    read -r run _ <"$t/schedstat" 2>/dev/null && echo "${t##*/} $run"
  done
}

# What the threads alive at the end ran since the first look (a helper thread that ended
# meanwhile, idle by then, takes its earlier time with it and is left out).
cpu_used() {
  awk 'NR == FNR { start[$1] = $2; next } { used += $2 - ($1 in start ? start[$1] : 0) }
       END { print used + 0 }' "$1" - < <(cpu_threads "$2")
}

mkdir -p "$work/link"
chmod 700 "$work/link"
export DMS_LINK_DIR="$work/link" QT_QPA_PLATFORM=offscreen

round() {
  local title=$1 empty=${2:-} i
  pids=()
  for m in "${models[@]}"; do
    mkdir -p "$work/$m"
    cp "$bin/$m" "$work/$m/"
    # 512 KB of erased bytes: at least the image of every model (a longer one is taken whole).
    [ -n "$empty" ] && head -c 524288 /dev/zero | tr '\0' '\377' >"$work/$m/$m.bin"
    (cd "$work/$m" && exec "./$m" >"$work/$m/out.log" 2>&1) &
    pids+=($!)
  done
  sleep "$settle"
  local start end
  for i in "${!models[@]}"; do cpu_threads "${pids[i]}" >"$work/${models[i]}/before"; done
  start=$(date +%s%N)
  sleep "$span"
  end=$(date +%s%N)
  echo "$title: CPU over ${span} s after ${settle} s, limit ${LIMIT} % of a core"
  printf '  %-10s %10s %8s\n' model cpu_pct x_limit
  for i in "${!models[@]}"; do
    local used
    used=$(cpu_used "$work/${models[i]}/before" "${pids[i]}")
    awk -v m="${models[i]}" -v u="$used" -v w="$((end - start))" -v l="$LIMIT" \
      'BEGIN { p = 100 * u / w; printf "  %-10s %10.3f %8.2f\n", m, p, p / l }'
  done
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait "${pids[@]}" 2>/dev/null
  pids=()
}

round "first start"
round "started again"
round "empty image" empty
