#!/usr/bin/env bash
# The README's run command: installs what is missing, builds, stages the demo
# kit with the program inside it and starts the program from there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run
scripts/build.sh release teishutsu
kit=${TEISHUTSU_DEMO_KIT:-build/demo-kit}
scripts/stage-kit.sh "$kit" build/release/app/teishutsu
echo "Starting the program in $kit"
exec "$kit/teishutsu"
