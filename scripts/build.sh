#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh [dev|asan|release|fuzz] [ninja targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
shift || true
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -- "$@"
