#!/usr/bin/env bash
# Raw Deflate sizes per corpus class of the encoder as first built (the
# commit that brought it, built from history) and of this checkout's
# deflate-file, file by file, with their ratio: a change of the search may
# grow no class by more than 0.2% over the first encoder, nor the corpus.
#
#   bench/first-encoder-sizes.sh [CORPUS_DIR]
#
# Without CORPUS_DIR the corpus is made in a temporary folder. BUILD_DIR is
# the build whose tools/deflate-file is measured (default build/release,
# built here with the bench preset).
set -euo pipefail
cd "$(dirname "$0")/.."
first_commit=1c27235
build=${BUILD_DIR:-build/release}
work=$(mktemp -d "${TMPDIR:-/tmp}/teishutsu-first-sizes-XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target deflate-file >/dev/null
git archive "$first_commit" package tools/deflate-file.cpp | tar -x -C "$work"
c++ -std=c++20 -O2 -I"$work" "$work"/tools/deflate-file.cpp "$work"/package/deflate_*.cpp \
  "$work"/package/crc32.cpp -o "$work/deflate-file-first"

corpus=${1:-}
if [[ -z "$corpus" ]]; then
  corpus=$work/corpus
  bench/make-corpus.py -o "$corpus" all >/dev/null
fi

sizes() { # DEFLATE_FILE CLASS
  find "$corpus/$2" -type f | LC_ALL=C sort | while read -r file; do
    "$1" "$file" "$work/out.raw" >/dev/null
    stat -c %s "$work/out.raw"
  done | awk '{total += $1} END {print total + 0}'
}

printf '%-14s %12s %12s %8s\n' class first now now/first
first_total=0 now_total=0
for class in text binary compressed pathological practical prose/sjis prose/utf8; do
  [[ -d $corpus/$class ]] || continue
  first=$(sizes "$work/deflate-file-first" "$class")
  now=$(sizes "$build/tools/deflate-file" "$class")
  first_total=$((first_total + first)) now_total=$((now_total + now))
  awk -v c="$class" -v f="$first" -v n="$now" 'BEGIN {printf "%-14s %12d %12d %8.5f\n", c, f, n, n / f}'
done
awk -v f="$first_total" -v n="$now_total" 'BEGIN {printf "%-14s %12d %12d %8.5f\n", "all", f, n, n / f}'
