#!/usr/bin/env bash
# Peak memory and time of one archive writer Save with a 1 GiB source, and of
# the practical answer folder against Info-ZIP and 7-Zip, all encrypted.
#
# usage: bench/zip-memory.sh [SIZE_MIB]   (default 1024)
#
# Builds the bench preset into build/zip-release, makes the benchmark corpus
# in a temporary folder, fills the source from it (text, programs and
# compressed files over and over), runs the writer under /usr/bin/time -v with
# TMPDIR pointing at an empty folder, and checks that the swap files are gone
# afterwards and that unzip tests the archive. Everything is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-1024}
build=build/zip-release

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target bench_zip_save_file -j 4 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench/make-corpus.py -o "$work/corpus" text binary compressed practical >/dev/null

mkdir -p "$work/source" "$work/swap"
find "$work/corpus/text" "$work/corpus/binary" "$work/corpus/compressed" -type f -print0 | sort -z \
  | xargs -0 cat > "$work/one-round"
while [ "$(stat -c %s "$work/source/big.bin" 2>/dev/null || echo 0)" -lt $((size_mib << 20)) ]; do
  cat "$work/one-round" >> "$work/source/big.bin"
done
truncate -s $((size_mib << 20)) "$work/source/big.bin"

export ZIP_SAVE_PASSWORD='bench-password'
run() {  # label, then the command
  local label=$1
  shift
  TMPDIR="$work/swap" /usr/bin/time -v "$@" 2>"$work/time.txt" >"$work/out.txt"
  local rss wall
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  printf '%-34s peak RSS %7d KiB  wall %s  %s\n' "$label" "$rss" "$wall" "$(tail -n 1 "$work/out.txt")"
}

run "writer, ${size_mib} MiB source" "$build/bench/bench_zip_save_file" "$work/big.zip" "$work/source" big.bin
leftover=$(find "$work/swap" -mindepth 1 | wc -l)
echo "swap files left in TMPDIR: $leftover"
[ "$leftover" -eq 0 ]
unzip -tq -P "$ZIP_SAVE_PASSWORD" "$work/big.zip"
(cd "$work/source" && run "zip -e (Info-ZIP), same source" zip -q -P "$ZIP_SAVE_PASSWORD" "$work/big2.zip" big.bin)
ls -l "$work"/big*.zip | awk '{print $5, $9}' | sed "s|$work/||"
rm -f "$work"/big*.zip

run "writer, practical folder" "$build/bench/bench_zip_save_file" "$work/p1.zip" "$work/corpus/practical"
(cd "$work/corpus/practical" && run "zip -r -e (Info-ZIP)" zip -q -r -P "$ZIP_SAVE_PASSWORD" "$work/p2.zip" .)
(cd "$work/corpus/practical" && run "7zz a -tzip ZipCrypto" 7zz a -bd -tzip -mem=ZipCrypto -p"$ZIP_SAVE_PASSWORD" "$work/p3.zip" . )
ls -l "$work"/p?.zip | awk '{print $5, $9}' | sed "s|$work/||"
