#!/usr/bin/env bash
# Runs the whole test suite several times beside busy loops that keep the CPUs loaded and
# lists every test case that failed even once (with how often). Exits 1 when any test failed.
#
#   scripts/stress.sh [-n runs] [-b busy-loops] [-j jobs] [-d build-dir] [-- ctest options]
#
# Defaults: 5 runs, 8 busy loops, ctest -j$(nproc), build/asan (built first with its preset).
# Each run's ctest output is kept in <build-dir>/stress/run-<k>.log. Under taskset the tests and
# the busy loops share the CPUs it names, and nproc counts only those: a small machine is
# "taskset -c 0,1 scripts/stress.sh -b 2".
set -uo pipefail
cd "$(dirname "$0")/.."

runs=5
hogs=8
jobs=$(nproc)
build=build/asan
while getopts "n:b:j:d:h" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) hogs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    d) build=$OPTARG ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift

if [ "$build" = build/asan ]; then
  cmake --preset asan >/dev/null && cmake --build --preset asan || exit 2
fi
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress: no tests in $build" >&2; exit 2; }
logs=$build/stress
mkdir -p "$logs"

hog_pids=()
stop_hogs() {
  for pid in "${hog_pids[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${hog_pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  hog_pids=()
}
trap 'stop_hogs; exit 130' INT TERM
trap stop_hogs EXIT
for ((i = 0; i < hogs; i++)); do
  (while :; do :; done) &
  hog_pids+=($!)
done
echo "stress: $runs runs of the suite in $build with -j$jobs beside $hogs busy loops"

declare -A failed=()
for ((k = 1; k <= runs; k++)); do
  start=$SECONDS
  list=$build/Testing/Temporary/LastTestsFailed.log
  rm -f "$list"
  ctest --test-dir "$build" -j "$jobs" --timeout 300 --output-on-failure "$@" >"$logs/run-$k.log" 2>&1
  rc=$?
  n=0
  if [ $rc -ne 0 ] && [ ! -s "$list" ]; then
    # ctest failed before any test did (a test program that could not list its cases)
    name="(ctest itself: see run-$k.log)"
    failed[$name]=$((${failed[$name]:-0} + 1))
    n=1
  fi
  if [ -s "$list" ]; then
    # A CTest test runs one test suite (or one case of a split suite, "Suite.Case"); the cases
    # that failed or hung are named in its output ("[  FAILED  ] Suite.Case", "[  HANG    ]
    # Suite.Case"). A suite that ended without naming one (a crash) is listed by its own name.
    cases=$(grep -ahoE '^\[  (FAILED|HANG) +\] [^ ,]+' "$logs/run-$k.log" | awk '{print $NF}' |
            grep -v '^[0-9]' | sort -u)
    while IFS=: read -r _ name; do
      suite=${name#*/}
      if [[ $suite == *.* ]]; then
        named=$(printf '%s\n' "$cases" | grep -Fx "$suite" || true)
      else
        named=$(printf '%s\n' "$cases" | grep -F "$suite." || true)
      fi
      if [ -z "$named" ]; then
        named=$name
      fi
      while read -r c; do
        failed[$c]=$((${failed[$c]:-0} + 1))
        n=$((n + 1))
      done <<<"$named"
    done <"$list"
  fi
  echo "stress: run $k of $runs: $n failed ($((SECONDS - start)) s; $logs/run-$k.log)"
done
stop_hogs

if [ ${#failed[@]} -eq 0 ]; then
  echo "stress: no test failed in $runs runs"
  exit 0
fi
echo "stress: tests that failed at least once (failed runs of $runs):"
for name in "${!failed[@]}"; do
  echo "  ${failed[$name]}  $name"
done | sort -k2
exit 1
