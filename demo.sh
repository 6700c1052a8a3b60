#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the suite's main job.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./scripts/main-job.sh build/bin
