#!/usr/bin/env bash
# Lists the functions a library of the suite defines and no program uses: functions with
# external linkage in a library's objects that no object of a library or program refers to
# (tests, fuzz targets and benchmarks are not built, so what only they call is listed too).
# Each line names the function and, after a tab, the library; a last column says "tests" when
# a test, fuzz target or benchmark source names it. The operations of the libraries' published
# interfaces named in scripts/published-functions.txt are left out: they stay while no program
# calls them.
#
#   scripts/unused-functions.sh [build-dir]     (default build/unused)
#
# The build is made for this look only: without optimisation, so that no call is inlined away
# and each call between sources stays a reference of its own. Calls within one source count as
# uses.
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build/unused}

cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_C_FLAGS_DEBUG=-O0 -DDMS_TESTS=OFF -DDMS_BENCHMARKS=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=OFF >/dev/null
cmake --build "$dir" -j"${JOBS:-4}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Functions the libraries define (strong text symbols only: inline functions and templates are
# weak and belong to whoever instantiates them), each with its library. Names are compared
# demangled, so that a constructor or destructor counts as used when any of its variants is.
for lib in "$dir"/lib/libdms_*.a; do
  name=$(basename "$lib" .a)
  nm --defined-only -g "$lib" 2>/dev/null | awk -v lib="${name#lib}" '$2 == "T" { print $3 "\t" lib }'
done | c++filt | sort -u >"$work/defined"

# Every symbol an object refers to: calls, addresses taken, vtables.
find "$dir" -name '*.o' -print0 | xargs -0 -n 64 objdump -r 2>/dev/null |
  awk '$2 ~ /^R_/ { sub(/[-+]0x[0-9a-f]+$/, "", $3); print $3 }' | c++filt |
  sort -u >"$work/referenced"

# The published operations, one name a line ('#' starts a comment).
sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$top/scripts/published-functions.txt" |
  sort -u >"$work/published"

join -t $'\t' -v 1 "$work/defined" "$work/referenced" |
  while IFS=$'\t' read -r plain lib; do
    short=${plain%%(*}
    short=${short%%\[*}
    short=${short##*::}
    if grep -qxF -e "$short" "$work/published"; then
      continue
    fi
    # A test, fuzz target or benchmark that names it.
    users=""
    if git -C "$top" grep -qw -e "$short" -- '*/tests/*' '*/bench/*' 'tests/*'; then
      users="tests"
    fi
    printf '%s\t%s\t%s\n' "$plain" "$lib" "$users"
  done | sort -t $'\t' -k2,2 -k1,1
