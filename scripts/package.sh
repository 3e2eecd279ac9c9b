#!/usr/bin/env bash
# The README's package command: installs what building needs, builds the
# user build (the release preset) and makes its Debian package:
#   scripts/package.sh   ->   build/release/teishutsu_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
scripts/build.sh release
cd build/release
cpack -G DEB >/dev/null
ls "$PWD"/teishutsu_*.deb
