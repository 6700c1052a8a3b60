#!/usr/bin/env bash
# Idle CPU of the suite's programs as a user runs them: each scenario starts its programs,
# with their windows on a virtual X server of its own with a window manager (openbox), lets
# them settle, leaves them alone, and prints for each process the CPU time of its threads
# over the span as a share of one core with its ratio to the limit ("x_limit" below 1 meets
# it), then each thread that ran. Limits: 0.2 % for a program, 1 % for a simulator that a
# program keeps asking, half a core for a program playing an animation.
#
#   scripts/idle-cpu.sh [-t span-seconds] [-w settle-seconds] [-b bin-dir] [scenario ...]
#
# Defaults: a span of 30 s after 10 s of settling, build/bin, every scenario in turn.
# Scenarios:
#   zoltterminal-small  Zoltterminal connected over a pseudo-terminal pair (socat) to the
#                       Zolt436-D simulator answering on its COM port in the small protocol
#   zoltterminal-raw    the same with both in raw mode (the terminal's SmallProtocol off)
#   zoltterminal-none   Zoltterminal in the small protocol on a pair with nothing at the other
#                       end (a module switched off): every request goes unanswered
#   pixterm-sim         Pixterm in a terminal (tmux) talking to the Zolt436-D simulator over
#                       the program link
#   pixterm-com         Pixterm on a pseudo-terminal pair to the Zolt436-D simulator answering
#                       on its COM port in the small protocol
#   pixelforge          PixelForge with a font text open (its Multi Bitmap dialog shows)
#   pixelforge-play     PixelForge playing an animation (a GIF made here) of three frames of
#                       8192 x 8192 dots, each shown for 100 ms: not idle, so its limit is half
#                       a core (each frame change makes the frame into the editor's working
#                       picture once, 256 MiB)
#   lomeditor           LomEditor with the Zolt demo project open
#   gaugemaker          GaugeMaker with a new instrument (the default one), its preview showing
#   hardcopy            Hardcopy, its dialog and preview, nothing read yet
#
# A scenario is a function scenario_<name, '-' as '_'> that starts its programs in its own
# folder ($dir, below a private link directory) with `start <label> <limit> <dir> command...`
# and waits until they are ready; the rest (settling, measuring, ending them) is common.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/idle-lib.sh

span=30
settle=10
bin=build/bin
inside=
while getopts "t:w:b:Xh" opt; do
  case $opt in
    t) span=$OPTARG ;;
    w) settle=$OPTARG ;;
    b) bin=$OPTARG ;;
    X) inside=1 ;;  # already on the X server this script started
    *) idle_usage "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
SCENARIOS=(zoltterminal-small zoltterminal-raw zoltterminal-none pixterm-sim pixterm-com pixelforge
  pixelforge-play lomeditor gaugemaker hardcopy)
scenarios=("$@")
[ ${#scenarios[@]} -eq 0 ] && scenarios=("${SCENARIOS[@]}")
for s in "${scenarios[@]}"; do
  [[ " ${SCENARIOS[*]} " == *" $s "* ]] || { echo "no scenario $s (${SCENARIOS[*]})"; exit 2; }
done
LIMIT_PROGRAM=0.2
LIMIT_SIMULATOR=1
LIMIT_PLAYING=50

# Under X: the whole script again on a server of its own.
if [ -z "$inside" ]; then
  command -v openbox >/dev/null || { echo "openbox is not installed"; exit 2; }
  bin=$(cd "$bin" && pwd) || exit 2
  exec scripts/xvfb-test.sh "$0" -X -t "$span" -w "$settle" -b "$bin" "${scenarios[@]}"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dms-idle-XXXXXX")
pids=()    # every process started, ended by cleanup
labels=()  # the measured ones: label, pid, limit
idle_wm=
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$idle_wm" ] && kill "$idle_wm" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
idle_start_wm "$work/openbox.log" || exit 2

need() {
  local p
  for p in "$@"; do
    [ -x "$bin/$p" ] || { echo "$bin/$p is not built"; return 1; }
  done
}

# start label limit dir command...: runs the command in dir (its output in dir/out.log) and
# measures it under label (limit "-": started, not measured).
start() {
  local label=$1 limit=$2 dir=$3
  shift 3
  (cd "$dir" && exec "$@" >"$dir/out.log" 2>&1) &
  pids+=($!)
  [ "$limit" = - ] || labels+=("$label $! $limit $dir")
}

# Waits until the file exists (a pty link of socat); false after 10 s.
wait_for() {
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  echo "$1 did not appear"
  return 1
}

# Waits until a window whose title contains the text is on the screen; false after 20 s. (grep
# reads every title: one that stopped at the first match would fail the pipe.)
wait_window() {
  for _ in $(seq 200); do
    xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*' | while read -r w; do
      xprop -id "$w" _NET_WM_NAME WM_NAME 2>/dev/null
    done | grep -- "$1" >/dev/null && return 0
    sleep 0.1
  done
  echo "no window \"$1\" came up"
  return 1
}

# A pty pair (a: the terminal's end, b: the module's) and, unless the protocol is "none", the
# Zolt436-D answering on b as COM3, in the small protocol (1) or raw (0); then Zoltterminal
# on a as COM7 at 115200 baud, its SmallProtocol set the same way (on for "none").
zoltterminal_on_simulator() {
  local protocol=$1
  need Zolt436-D Zoltterminal || return 1
  mkdir -p "$dir/sim" "$dir/term"
  start socat - "$dir" socat "pty,raw,echo=0,link=$dir/a" "pty,raw,echo=0,link=$dir/b"
  wait_for "$dir/a" && wait_for "$dir/b" || return 1
  if [ "$protocol" = none ]; then
    protocol=1
  else
    cp "$bin/Zolt436-D" "$dir/sim/"
    printf '[Zolt436-D]\ncom=3\nprotocol=%s\n' "$protocol" >"$dir/sim/simulator.ini"
    DMS_COM3="$dir/b" start Zolt436-D "$LIMIT_SIMULATOR" "$dir/sim" ./Zolt436-D
    wait_window "COM3" || return 1
  fi
  cp "$bin/Zoltterminal" "$dir/term/"
  printf '[Settings]\nSmallProt=%s\n' "$protocol" >"$dir/term/Zoltterminal.INI"
  DMS_COM7="$dir/a" start Zoltterminal "$LIMIT_PROGRAM" "$dir/term" ./Zoltterminal -c7 -b115200
  wait_window "COM7: 115200 baud"
}

scenario_zoltterminal_small() { zoltterminal_on_simulator 1; }
scenario_zoltterminal_raw() { zoltterminal_on_simulator 0; }
scenario_zoltterminal_none() { zoltterminal_on_simulator none; }

# Pixterm in a detached tmux session of its own (a real terminal), with its arguments.
pixterm_in_tmux() {
  need Pixterm || return 1
  command -v tmux >/dev/null || { echo "tmux is not installed"; return 1; }
  mkdir -p "$dir/pixterm"
  cp "$bin/Pixterm" "$dir/pixterm/"
  local socket="dms-idle-$$-$s" pane
  tmux -L "$socket" new-session -d -x 100 -y 30 -c "$dir/pixterm" \
    "exec env DMS_LINK_DIR=$DMS_LINK_DIR ${2:+DMS_COM7=$2} ./Pixterm $1" || return 1
  pane=$(tmux -L "$socket" list-panes -F '#{pane_pid}' | head -n 1)
  # The tmux server ends with the scenario; the pane's process is what is measured.
  pids+=("$(tmux -L "$socket" display -p '#{pid}')")
  labels+=("Pixterm $pane $LIMIT_PROGRAM $dir/pixterm")
}

# The Zolt436-D simulator in $dir/sim, its COM port (when given) in the small protocol.
simulator() {
  need Zolt436-D || return 1
  mkdir -p "$dir/sim"
  cp "$bin/Zolt436-D" "$dir/sim/"
  [ -n "${1:-}" ] && printf '[Zolt436-D]\ncom=3\nprotocol=1\n' >"$dir/sim/simulator.ini"
  DMS_COM3="${1:-}" start Zolt436-D "$LIMIT_SIMULATOR" "$dir/sim" ./Zolt436-D
  wait_window "Zolt436-D"
}

scenario_pixterm_sim() {
  simulator || return 1
  pixterm_in_tmux Zolt436-D
}

scenario_pixterm_com() {
  start socat - "$dir" socat "pty,raw,echo=0,link=$dir/a" "pty,raw,echo=0,link=$dir/b"
  wait_for "$dir/a" && wait_for "$dir/b" || return 1
  simulator "$dir/b" || return 1
  pixterm_in_tmux "-c7 -b115200 -p64" "$dir/a"
}

# A windowed program started in $dir/<program> with a copy of the files named (from the
# checkout), the first of them on its command line; waits for a window naming the text.
editor() {
  local program=$1 title=$2 f
  shift 2
  need "$program" || return 1
  mkdir -p "$dir/$program"
  cp "$bin/$program" "$dir/$program/"
  for f in "$@"; do cp -r "$f" "$dir/$program/"; done
  start "$program" "$LIMIT_PROGRAM" "$dir/$program" "./$program" ${1:+"$(basename "$1")"}
  wait_window "$title" || { cat "$dir/$program/out.log"; ls "$dir/$program"; return 1; }
}

scenario_pixelforge() { editor PixelForge "digits.fxt" examples/zolt450/parts/digits.fxt; }

# A GIF of three frames of side x side dots (red, green, blue), each with a delay of 100 ms,
# written to $1: each frame one colour, its LZW codes runs of growing length (a few KB a frame).
animation_gif() {
  python3 - "$1" "$2" <<'PY'
import struct, sys

def lzw_one_colour(colour, pixels, bits=8):
    clear, end = 1 << bits, (1 << bits) + 1
    out, acc, n = bytearray(), 0, 0
    def put(code, width):
        nonlocal acc, n
        acc |= code << n
        n += width
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8
    def width(k):  # the reader's code width for the k-th code after a clear
        return min(12, max(bits + 1, (end + max(k, 1)).bit_length()))
    put(clear, bits + 1)
    left, k = pixels, 0
    while left > 0:
        longest, k = 1, 0
        while left > 0:
            run = min(longest, left)
            put(colour if run == 1 else end + run - 1, width(k))
            left -= run
            k += 1
            if left == 0:
                break
            longest = run + 1  # the entry the reader makes: this run and one more dot
            if end + k >= 4095:  # the table is full: start it again
                put(clear, width(k))
                break
    put(end, width(k))
    if n:
        out.append(acc & 0xFF)
    return bytes(out)

path, side = sys.argv[1], int(sys.argv[2])
colours = [(255, 0, 0), (0, 160, 0), (0, 0, 255)]
table = bytearray(768)
for i, c in enumerate(colours):
    table[3 * i:3 * i + 3] = bytes(c)
with open(path, "wb") as f:
    f.write(b"GIF89a" + struct.pack("<HHBBB", side, side, 0xF7, 0, 0) + table)
    for i in range(len(colours)):
        f.write(b"\x21\xF9\x04" + struct.pack("<BHBB", 0, 10, 0, 0))
        f.write(b"\x2C" + struct.pack("<HHHHB", 0, 0, side, side, 0) + b"\x08")
        data = lzw_one_colour(i, side * side)
        for at in range(0, len(data), 255):
            f.write(bytes((len(data[at:at + 255]),)) + data[at:at + 255])
        f.write(b"\x00")
    f.write(b";")
PY
}

scenario_pixelforge_play() {
  need PixelForge || return 1
  mkdir -p "$dir/PixelForge"
  cp "$bin/PixelForge" "$dir/PixelForge/"
  animation_gif "$dir/PixelForge/frames.gif" 8192 || return 1
  start PixelForge "$LIMIT_PLAYING" "$dir/PixelForge" ./PixelForge frames.gif
  wait_window "frames.gif" || { cat "$dir/PixelForge/out.log"; return 1; }
}
scenario_lomeditor() {
  mkdir -p "$dir/LomEditor"
  cp "$bin/commands.ini" "$dir/LomEditor/"  # the command help it cannot start without
  editor LomEditor "LomEditor" examples/zolt/demo.lmc examples/zolt/parts
}
scenario_gaugemaker() { editor GaugeMaker "Instrument Editor"; }
scenario_hardcopy() { editor Hardcopy "QV Hardcopy"; }

status=0
for s in "${scenarios[@]}"; do
  dir="$work/$s"
  mkdir -p "$dir/link"
  chmod 700 "$dir/link"
  export DMS_LINK_DIR="$dir/link"
  pids=()
  labels=()
  if "scenario_${s//-/_}"; then
    sleep "$settle"
    for i in "${!labels[@]}"; do
      read -r label pid _ <<<"${labels[i]}"
      idle_cpu_threads "$pid" >"$dir/before.$i"
    done
    begin=$(date +%s%N)
    sleep "$span"
    end=$(date +%s%N)
    echo "$s: CPU over ${span} s after ${settle} s on an X server ($DISPLAY) with openbox"
    printf '  %-22s %10s %8s   (limits: %s %% a program, %s %% a simulator, %s %% playing)\n' \
      process cpu_pct x_limit "$LIMIT_PROGRAM" "$LIMIT_SIMULATOR" "$LIMIT_PLAYING"
    for i in "${!labels[@]}"; do
      read -r label pid limit where <<<"${labels[i]}"
      if [ -d "/proc/$pid" ]; then
        idle_cpu_report "$dir/before.$i" "$pid" "$label" "$((end - begin))" "$limit"
      else
        echo "  $label ended early:"
        sed 's/^/    /' "$where/out.log"
        status=1
      fi
    done
  else
    echo "$s: could not be set up"
    status=1
  fi
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  wait "${pids[@]}" 2>/dev/null
  pids=()
done
exit $status
