#!/usr/bin/env bash
# The whole package step on a realistic answer folder against the archivers
# an operator would otherwise use, all with traditional ZIP encryption:
#
#   jkp-pack KIT 12345 101               (ours: plan, deflate, encrypt, fsync,
#                                         read-back check, rename)
#   zip -q -r -e -P PW out.zip 実技用     (Info-ZIP)
#   7zz a -tzip -mem=ZipCrypto -pPW ...   (7-Zip, several threads)
#
# usage: bench/jkp-pack-bench.sh [ROUNDS]   (default 5)
#
# Builds the bench preset into build/package-release (BUILD overrides it),
# makes the "practical" corpus (19 MB: office files, which are ZIP containers
# already, HTML/CSS/JS, pictures, CSV) in a temporary folder, stages the demo
# kit with that folder as its 実技用, and times the three in the same rounds.
# Prints the median wall time, CPU time and size of each, as ratios to
# Info-ZIP. Every archive is tested with unzip afterwards, outside the timing.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${BUILD:-build/package-release}

if ! { cmake --preset bench -B "$build" && cmake --build "$build" --target jkp-pack -j 4; } \
  >"${TMPDIR:-/tmp}/jkp-pack-bench-build.log" 2>&1; then
  cat "${TMPDIR:-/tmp}/jkp-pack-bench-build.log" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/work/shared/bench/make-corpus.sh -o "$work/corpus" practical >/dev/null
scripts/stage-kit.sh "$work/kit" >/dev/null
rm -rf "$work/kit/実技用"
cp -r "$work/corpus/practical" "$work/kit/実技用"
password='bench-Pw!42'
printf '[Archive]\r\nPassword=%s\r\n' "$password" >"$work/kit/teishutsu.ini"
sevenzip=$(command -v 7z || command -v 7zz)

# One timed run: wall and CPU seconds to $work/time-<label>.txt, one line per round.
timed() {
  local label=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$work/t" >>"$work/time-$label.txt"
}

for ((round = 1; round <= rounds; round++)); do
  rm -f "$work"/kit/*.jkp "$work/infozip.zip" "$work/7zip.zip"
  timed ours "$build/tools/jkp-pack" "$work/kit" 12345 101
  (cd "$work/kit" && timed infozip zip -q -r -e -P "$password" "$work/infozip.zip" 実技用)
  (cd "$work/kit" && timed 7zip "$sevenzip" a -bd -tzip -mem=ZipCrypto -p"$password" \
    "$work/7zip.zip" 実技用)
done

jkp=$(ls "$work"/kit/*.jkp)
cp "$jkp" "$work/ours.zip"
for archive in ours infozip 7zip; do
  unzip -tqq -P "$password" "$work/$archive.zip"
done

median() {  # column of a time file
  cut -d' ' -f"$2" "$1" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}
inputBytes=$(find "$work/kit/実技用" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
refWall=$(median "$work/time-infozip.txt" 1)
refSize=$(stat -c %s "$work/infozip.zip")
printf 'practical folder: %d bytes in %d files; %d rounds, medians\n\n' "$inputBytes" \
  "$(find "$work/kit/実技用" -type f | wc -l)" "$rounds"
printf '| %-34s | %7s | %9s | %7s | %10s | %10s | %9s |\n' tool "wall s" "wall/zip" "CPU s" \
  bytes "size/zip" "size/in"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' "$(printf -- "-%.0s" {1..36})" --------- ----------- \
  --------- ------------ ------------ -----------
row() {
  local label=$1 file=$2 archive=$3
  local wall cpu size
  wall=$(median "$work/time-$file.txt" 1)
  cpu=$(median "$work/time-$file.txt" 2)
  size=$(stat -c %s "$work/$archive.zip")
  printf '| %-34s | %7.2f | %9.2f | %7.2f | %10d | %10.4f | %9.4f |\n' "$label" "$wall" \
    "$(echo "$wall / $refWall" | bc -l)" "$cpu" "$size" "$(echo "$size / $refSize" | bc -l)" \
    "$(echo "$size / $inputBytes" | bc -l)"
}
row "jkp-pack (with read-back check)" ours ours
row "zip -r -e (Info-ZIP $(zip -v | sed -n 's/^This is Zip \([0-9.]*\).*/\1/p'))" infozip infozip
row "7z a -tzip -mem=ZipCrypto" 7zip 7zip
echo
echo "jkp-pack also stores the kit's system files (a few KB) and flushes its file to the disk."
