#!/usr/bin/env bash
# Installs what is missing, builds what the suite's main job needs (release preset) and runs it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target main-job
exec ./scripts/main-job.sh build/bin
