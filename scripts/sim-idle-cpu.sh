#!/usr/bin/env bash
# Idle CPU of the simulator programs: each one is started in a folder of its own, left alone,
# and the CPU time of its threads over a fixed span is printed as a share of one core, with
# its ratio to the limit (0.2 %: "x_limit" below 1 meets it), and below it each thread that
# ran (its name and share).
#
#   scripts/sim-idle-cpu.sh [-o] [-t span-seconds] [-w settle-seconds] [-b bin-dir] [model ...]
#
# Defaults: the programs show their windows on a virtual X server of their own (Xvfb) with a
# window manager (openbox), as a user runs them; -o runs them offscreen instead (no X server,
# no window manager: painting costs less). A span of 30 s after 10 s of settling, build/bin,
# all nine models. Three rounds: "first start" (no memory image: the demonstration stream
# programs the image and runs), "started again" (the image the first round wrote back at its
# exit) and "empty image" (512 KB of erased bytes: no demonstration, only the power-on
# screen). All programs of a round run at the same time; the figures are CPU time, so a busy
# machine stretches nothing.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/idle-lib.sh

span=30
settle=10
bin=build/bin
offscreen=
inside=
while getopts "ot:w:b:Xh" opt; do
  case $opt in
    o) offscreen=1 ;;
    t) span=$OPTARG ;;
    w) settle=$OPTARG ;;
    b) bin=$OPTARG ;;
    X) inside=1 ;;  # already on the X server this script started
    *) idle_usage "$0"; exit 2 ;;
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

# Under X: the whole script again on a server of its own, with the window manager.
if [ -z "$offscreen" ] && [ -z "$inside" ]; then
  command -v openbox >/dev/null || { echo "openbox is not installed (or use -o)"; exit 2; }
  exec scripts/xvfb-test.sh "$0" -X -t "$span" -w "$settle" -b "$bin" "${models[@]}"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dms-idle-XXXXXX")
pids=()
wm=
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "$inside" ]; then
  idle_start_wm "$work/openbox.log" || exit 2
  wm=$idle_wm
  where="an X server ($DISPLAY) with openbox"
else
  export QT_QPA_PLATFORM=offscreen
  where="offscreen"
fi

mkdir -p "$work/link"
chmod 700 "$work/link"
export DMS_LINK_DIR="$work/link"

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
  for i in "${!models[@]}"; do idle_cpu_threads "${pids[i]}" >"$work/${models[i]}/before"; done
  start=$(date +%s%N)
  sleep "$span"
  end=$(date +%s%N)
  echo "$title: CPU over ${span} s after ${settle} s on $where, limit ${LIMIT} % of a core"
  printf '  %-22s %10s %8s\n' model cpu_pct x_limit
  for i in "${!models[@]}"; do
    idle_cpu_report "$work/${models[i]}/before" "${pids[i]}" "${models[i]}" "$((end - start))" "$LIMIT"
  done
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait "${pids[@]}" 2>/dev/null
  pids=()
}

round "first start"
round "started again"
round "empty image" empty
