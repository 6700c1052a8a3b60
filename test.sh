#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer preset and runs every test, twice as many at once
# as this process may use cores: most tests spend their time waiting on lines paced at their
# rates, not on a core (arguments go to ctest: a -j of their own wins).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$((2 * $(nproc)))" "$@"
