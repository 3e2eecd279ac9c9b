#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh [dev|asan|release|fuzz|windows] [ninja targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
shift || true
# The Windows build's libraries come from a cache it makes when missing.
if [ "$preset" = windows ]; then scripts/windows-deps.sh; fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -- "$@"
