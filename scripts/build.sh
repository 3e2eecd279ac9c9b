#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh [dev|asan|release|fuzz|windows|windows-qt|windows-release] [ninja targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
shift || true
# The Windows build's libraries and Qt come from caches made when missing.
case $preset in
  windows) scripts/windows-deps.sh ;;
  windows-qt | windows-release) scripts/windows-deps.sh && scripts/windows-qt.sh ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -- "$@"
