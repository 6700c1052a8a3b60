#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format; with --fix, formats them in place.
# Expected outputs of golden runs (exported headers) keep their own bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -v '/expected/')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run --Werror "${files[@]}"
fi
