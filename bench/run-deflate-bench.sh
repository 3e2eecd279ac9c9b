#!/usr/bin/env bash
# Raw Deflate against zlib level 6, zlib level 6 tuned to our search limits
# and libdeflate level 6, on the benchmark corpus: ratio and time per class
# and in total (bench/deflate_compare.cpp).
#
#   bench/run-deflate-bench.sh [ROUNDS]
#
# Builds the bench preset (BUILD_DIR, default build/release), makes the
# corpus in a temporary folder (or uses CORPUS_DIR when set) and prints the
# table. Medians of ROUNDS rounds (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${BUILD_DIR:-build/release}
make_corpus=${MAKE_CORPUS:-bench/make-corpus.py}

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target bench_deflate_compare >/dev/null

corpus=${CORPUS_DIR:-}
if [[ -z "$corpus" ]]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
  "$make_corpus" -o "$corpus" all >/dev/null
fi
"$build/bench/bench_deflate_compare" "$corpus" "$rounds"
