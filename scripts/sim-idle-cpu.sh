#!/usr/bin/env bash
# Idle CPU of the simulator programs: each one is started in a folder of its own, left alone,
# and the CPU time of its threads over a fixed span is printed as a share of one core, with
# its ratio to the limit (0.2 %: "x_limit" below 1 meets it), and below it each thread that
# ran (its name and share).
#
#   scripts/sim-idle-cpu.sh [-o] [-x] [-t span-seconds] [-w settle-seconds] [-b bin-dir] [model ...]
#
# Defaults: the programs show their windows on a virtual X server of their own (Xvfb) with a
# window manager (openbox), as a user runs them; -o runs them offscreen instead (no X server,
# no window manager: painting costs less). -x also counts the requests each program sends to
# the X server over the span (through an xtrace proxy of its own, package xtrace), all of them
# and the image uploads (PutImage) among them, a second: what it draws while left alone. A
# span of 30 s after 10 s of settling, build/bin, all nine models. Three rounds: "first
# start" (no memory image: the demonstration stream programs the image and runs: a
# demonstration keeps changing the screen), "started again" (the image the first round wrote
# back at its exit) and "empty image" (512 KB of erased bytes: no demonstration, only the
# power-on screen with its blinking terminal cursor). All programs of a round run at the same
# time; the figures are CPU time, so a busy machine stretches nothing.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/idle-lib.sh

span=30
settle=10
bin=build/bin
offscreen=
inside=
xreq=
while getopts "oxt:w:b:Xh" opt; do
  case $opt in
    o) offscreen=1 ;;
    x) xreq=1 ;;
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

if [ -n "$xreq" ]; then
  [ -z "$offscreen" ] || { echo "-x counts requests to an X server: not with -o"; exit 2; }
  command -v xtrace >/dev/null || { echo "xtrace is not installed (apt-get install xtrace)"; exit 2; }
fi

# Under X: the whole script again on a server of its own, with the window manager.
if [ -z "$offscreen" ] && [ -z "$inside" ]; then
  command -v openbox >/dev/null || { echo "openbox is not installed (or use -o)"; exit 2; }
  exec scripts/xvfb-test.sh "$0" -X ${xreq:+-x} -t "$span" -w "$settle" -b "$bin" "${models[@]}"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dms-idle-XXXXXX")
pids=()
proxies=()  # the xtrace proxies of -x
wm=
cleanup() {
  for p in "${pids[@]}" "${proxies[@]}"; do kill "$p" 2>/dev/null; done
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
    local display=${DISPLAY:-}
    if [ -n "$xreq" ]; then
      rm -f "$work/$m/xtrace.log"
      idle_xtrace_start "$work/$m/xtrace.log" || return 1
      proxies+=("$idle_xpid")
      display=$idle_xdisplay
    fi
    (cd "$work/$m" && DISPLAY=$display exec "./$m" >"$work/$m/out.log" 2>&1) &
    pids+=($!)
  done
  sleep "$settle"
  local start end
  for i in "${!models[@]}"; do
    idle_cpu_threads "${pids[i]}" >"$work/${models[i]}/before"
    [ -n "$xreq" ] && idle_xrequests "$work/${models[i]}/xtrace.log" >"$work/${models[i]}/xbefore"
  done
  start=$(date +%s%N)
  sleep "$span"
  end=$(date +%s%N)
  echo "$title: CPU over ${span} s after ${settle} s on $where, limit ${LIMIT} % of a core"
  printf '  %-22s %10s %8s\n' model cpu_pct x_limit
  for i in "${!models[@]}"; do
    idle_cpu_report "$work/${models[i]}/before" "${pids[i]}" "${models[i]}" "$((end - start))" "$LIMIT"
    if [ -n "$xreq" ]; then
      read -r all0 images0 <"$work/${models[i]}/xbefore"
      read -r all1 images1 < <(idle_xrequests "$work/${models[i]}/xtrace.log")
      awk -v a=$((all1 - all0)) -v p=$((images1 - images0)) -v w=$((end - start)) \
        'BEGIN { printf "      X requests/s %7.2f  (PutImage/s %.2f)\n", a * 1e9 / w, p * 1e9 / w }'
    fi
  done
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait "${pids[@]}" 2>/dev/null
  if [ ${#proxies[@]} -gt 0 ]; then
    kill "${proxies[@]}" 2>/dev/null
    wait "${proxies[@]}" 2>/dev/null
  fi
  pids=()
  proxies=()
}

round "first start"
round "started again"
round "empty image" empty
