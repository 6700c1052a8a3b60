# Pieces the idle-CPU scripts share (sourced, not run): the window manager on the script's
# own X server, and the CPU time of a process's threads from the scheduler's accounting.

# Prints the comment block at the head of script $1 (its usage), after the #! line.
idle_usage() {
  awk 'NR > 1 && !/^#/ { exit } NR > 1' "$1"
}

# Starts openbox on $DISPLAY, its log in $1, and waits until it has taken over the screen
# (it names its check window on the root). Sets idle_wm to its pid; fails with its log.
idle_start_wm() {
  openbox --sm-disable >"$1" 2>&1 &
  idle_wm=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start:"
  cat "$1"
  return 1
}

# Each thread of a process as lines "thread nanoseconds name": the nanoseconds it has run.
idle_cpu_threads() {
  local t run name
  for t in /proc/"$1"/task/*; do
    read -r run _ <"$t/schedstat" 2>/dev/null || continue
    read -r name <"$t/comm" 2>/dev/null || name=?
    echo "${t##*/} $run ${name// /_}"
  done
}

# What the threads alive at the end ran since the first look (file $1, of idle_cpu_threads;
# a helper thread that ended meanwhile, idle by then, takes its earlier time with it and is
# left out), for process $2 named $3 over $4 nanoseconds against the limit $5 (% of a core):
# the process's share of a core and its ratio to the limit, then each thread that ran.
idle_cpu_report() {
  awk -v m="$3" -v w="$4" -v l="$5" '
    NR == FNR { start[$1] = $2; next }
    { used = $2 - ($1 in start ? start[$1] : 0); all += used; t[$1] = used; n[$1] = $3 }
    END {
      p = 100 * all / w
      printf "  %-22s %10.3f %8.2f\n", m, p, p / l
      fflush()
      for (i in t)
        if (t[i] > 0) printf "      %-22s %8.3f\n", n[i] " " i, 100 * t[i] / w | "sort -k3 -rn"
      close("sort -k3 -rn")
    }' "$1" <(idle_cpu_threads "$2")
}

# Starts xtrace as a proxy X display in front of $DISPLAY, its trace in $1; sets idle_xdisplay
# to the display the program is to use and idle_xpid to the proxy's pid. Fails when no free
# display number is found or the proxy does not come up.
idle_xtrace_start() {
  local n
  for n in $(seq 300 399); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  xtrace -n -k -d "$DISPLAY" -D ":$n" -o "$1" >"$1.err" 2>&1 &
  idle_xpid=$!
  idle_xdisplay=":$n"
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && return 0
    kill -0 "$idle_xpid" 2>/dev/null || break
    sleep 0.1
  done
  echo "xtrace did not start on :$n:"
  cat "$1.err"
  return 1
}

# The requests a client sent so far through the proxy of idle_xtrace_start (trace file $1),
# all of them and the image uploads among them (PutImage), as "all images".
idle_xrequests() {
  awk '/^[0-9]+:<:[0-9a-f]+:/ { all++; if (/PutImage/) images++ }
    END { print all + 0, images + 0 }' "$1"
}
