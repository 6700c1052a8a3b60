#!/usr/bin/env bash
# Measures the build as a fresh machine meets it: a fresh clone of HEAD, fresh build folders
# and an empty compiler cache, then (with -w) the same again on the cache the first pass
# filled, as CI with a kept cache meets it. Each pass runs what .ci/run runs, step by step,
# and prints the wall time of each step; then the rebuild after touching one library source
# and one test source.
#
#   scripts/measure-build.sh [-c cpus] [-w] [-k] [-d dir]
#
#   -c cpus  run pinned to these CPUs (a taskset list: "0,1" for a 2-core machine)
#   -w       also the warm pass
#   -k       keep the work folder (default: removed at the end)
#   -d dir   work folder (default: a new one under /tmp)
#
# Dependencies are installed first (scripts/install-deps.sh) and not counted. A step that
# fails is marked and the rest still run; the script then exits non-zero.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

cpus=""
warm=""
keep=""
work=""
while getopts "c:wkd:h" opt; do
  case $opt in
    c) cpus=$OPTARG ;;
    w) warm=1 ;;
    k) keep=1 ;;
    d) work=$OPTARG ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
  esac
done

"$top/scripts/install-deps.sh"
[ -n "$work" ] || work=$(mktemp -d /tmp/dms-measure.XXXXXX)
mkdir -p "$work"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT

pin=()
if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
fi
export CCACHE_DIR=$work/ccache
# Both passes build the same commit, however the checkout moves on meanwhile.
commit=$(git -C "$top" rev-parse HEAD)
report=$work/report.txt
status=0
: >"$report"

# step <label> <command...>: runs the command in the clone, pinned, and notes its time.
step() {
  local label=$1
  shift
  local start=$SECONDS
  local failed=""
  if ! (cd "$clone" && "${pin[@]}" "$@") >>"$work/log.txt" 2>&1; then
    failed="  FAILED, see $work/log.txt"
    status=1
  fi
  local took=$((SECONDS - start))
  printf '  %-38s %4d min %02d s%s\n' "$label" $((took / 60)) $((took % 60)) "$failed" |
    tee -a "$report"
}

# wait_step <label> <pid> <log>: waits for a build started in the background and notes how
# long the wait took.
wait_step() {
  local label=$1 pid=$2 log=$3
  local start=$SECONDS
  local failed=""
  if ! wait "$pid"; then
    failed="  FAILED, see $log"
    status=1
  fi
  local took=$((SECONDS - start))
  printf '  %-38s %4d min %02d s%s\n' "$label" $((took / 60)) $((took % 60)) "$failed" |
    tee -a "$report"
}

pass() {
  local name=$1
  clone=$work/$name
  rm -rf "$clone"
  git clone -q "$top" "$clone"
  git -C "$clone" checkout -q "$commit"
  echo "== $name pass: $(ccache -s 2>/dev/null | grep -m1 -i 'cache size' | sed 's/^ *//')" |
    tee -a "$report"
  local start=$SECONDS
  step "format check" ./scripts/check-format.sh
  # As .ci/run: the fuzz build from the start, beside the rest at the lowest priority.
  (cd "$clone" && mkdir -p build && cmake --preset fuzz >/dev/null &&
    "${pin[@]}" nice -n 19 cmake --build --preset fuzz) >"$work/fuzz-$name.log" 2>&1 &
  local fuzz=$!
  step "release build of the main job" \
    bash -c 'cmake --preset release >/dev/null && cmake --build --preset release --target main-job'
  step "main job" ./scripts/main-job.sh build/bin
  # As .ci/run: the benchmarks' build from here on, beside the tests at the lowest priority.
  (cd "$clone" && "${pin[@]}" nice -n 19 cmake --build --preset release --target benchmarks) \
    >"$work/bench-$name.log" 2>&1 &
  local bench=$!
  step "sanitizer build (configure + build)" \
    bash -c 'cmake --preset asan >/dev/null && cmake --build --preset asan'
  step "tests (ctest --preset asan)" bash -c 'ctest --preset asan -j "$((2 * $(nproc)))"'
  wait_step "benchmark build (the rest, waited for)" $bench "$work/bench-$name.log"
  wait_step "fuzz build (the rest, waited for)" $fuzz "$work/fuzz-$name.log"
  local took=$((SECONDS - start))
  printf '  %-38s %4d min %02d s\n' "whole (as .ci/run)" $((took / 60)) $((took % 60)) |
    tee -a "$report"
}

echo "measure: work folder $work${cpus:+, pinned to CPUs $cpus}"
pass cold
step "rebuild after touching a library source" \
  bash -c 'touch lib/imaging/codecs/png_read.cpp && cmake --build --preset asan'
step "rebuild after touching a test source" \
  bash -c 'touch lib/imaging/codecs/tests/png_read_test.cpp && cmake --build --preset asan'
if [ -n "$warm" ]; then
  pass warm
fi
echo "== figures"
cat "$report"
exit $status
