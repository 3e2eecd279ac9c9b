#!/usr/bin/env bash
# The speed tables of the package step and of the Deflate encoder, from one
# run, as ratios against the tools a proctor would use instead:
#
#   jkp-pack KIT 12345 101              (ours, with the read-back check)
#   zip -q -r -e -P PW out.zip 実技用    (Info-ZIP)
#   7zz a -tzip -mem=ZipCrypto -pPW ... (7-Zip, with its threads)
#
# on three folder shapes (the practical answer folder; 10,000 small files;
# one file of 1 GiB, half text), then raw Deflate of the corpus classes by
# ours, zlib level 6 and libdeflate level 6 (bench/deflate_compare.cpp).
# The shape "many40k" (40,000 small files, named in SHAPES only) is the
# memory figure: peak RSS must stay within 32 MiB whatever the file count.
#
# usage: bench/compare.sh [ROUNDS]        (default 5; the 1 GiB shape 3)
#   CORPUS_DIR   an existing corpus (bench/make-corpus.py -o DIR all many huge)
#   BUILD_DIR    the optimised build with benchmarks (default build/bench, built here)
#   SHAPES       the folder shapes to time (default "practical many huge";
#                also "many40k", made here unless CORPUS_DIR holds it)
#
# Rounds are interleaved (ours, zip, 7-Zip, ours, ...) so that drift hits
# every tool alike; the figures are medians. Wall and CPU time and peak RSS
# come from /usr/bin/time. Every archive is opened by unzip, 7-Zip and
# Python's zipfile afterwards, outside the timing.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
build=${BUILD_DIR:-build/bench}
shapes=${SHAPES:-practical many huge}

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target jkp-pack bench_deflate_compare >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/teishutsu-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=${CORPUS_DIR:-$work/corpus}
if [[ -z "${CORPUS_DIR:-}" ]]; then
  # shellcheck disable=SC2086
  bench/make-corpus.py -o "$corpus" all ${shapes//many40k/} >/dev/null
fi

# The folder of a shape: the corpus's, or for many40k one made here.
shape_folder() {
  if [[ $1 != many40k || -d $corpus/many40k ]]; then
    echo "$corpus/$1"
    return
  fi
  if [[ ! -d $work/many40k/many ]]; then
    MANY_FILES=40000 bench/make-corpus.py -o "$work/many40k" many >/dev/null
  fi
  echo "$work/many40k/many"
}

password='bench-Pw!42'
sevenzip=$(command -v 7zz || command -v 7z)

# One timed run appends "wall cpu rssKiB" to $work/<shape>-<tool>.txt.
timed() {
  local out=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$work/t" >>"$out"
}

median() { # FILE COLUMN
  cut -d' ' -f"$2" "$1" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

check_archive() { # ZIP
  unzip -tqq -P "$password" "$1" >/dev/null
  "$sevenzip" t -bd -p"$password" "$1" >/dev/null
  python3 - "$1" "$password" <<'PY'
import sys, zipfile
# zipfile decrypts in Python, some 2 MB/s: entries beyond 64 MiB are read in
# part (their CRC is checked by unzip and 7-Zip above).
with zipfile.ZipFile(sys.argv[1]) as z:
    z.setpassword(sys.argv[2].encode())
    for info in z.infolist():
        with z.open(info) as f:
            if info.file_size > 64 << 20:
                f.read(1 << 20)
                continue
            while f.read(1 << 20):
                pass
PY
}

printf '| %-22s | %10s | %9s | %9s | %9s | %9s | %9s | %9s | %9s |\n' shape "input MB" \
  "ours/zip" "CPU/zip" "size/zip" "ours RSS" "7zz/zip" "7zz CPU" "zip wall"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------------------ ------------ ----------- \
  ----------- ----------- ----------- ----------- ----------- -----------
for shape in $shapes; do
  kit=$work/kit-$shape
  scripts/stage-kit.sh "$kit" >/dev/null
  rm -rf "$kit/実技用"
  cp -r "$(shape_folder "$shape")" "$kit/実技用"
  printf '[Archive]\r\nPassword=%s\r\n' "$password" >"$kit/teishutsu.ini"
  n=$rounds
  if [[ $shape == huge || $shape == many40k ]]; then n=$((rounds < 3 ? rounds : 3)); fi
  for ((round = 1; round <= n; round++)); do
    rm -f "$kit"/*.jkp "$work/zip.zip" "$work/7z.zip"
    # Every build logs each practical file: without this the kit's log of
    # the third round of 40,000 files would be a large file of its own.
    rm -f "$kit/system/log.txt"
    timed "$work/$shape-ours.txt" "$build/tools/jkp-pack" "$kit" 12345 101
    (cd "$kit" && timed "$work/$shape-zip.txt" zip -q -r -e -P "$password" "$work/zip.zip" 実技用)
    (cd "$kit" && timed "$work/$shape-7z.txt" "$sevenzip" a -bd -tzip -mem=ZipCrypto \
      -p"$password" "$work/7z.zip" 実技用)
  done
  ours=$(ls "$kit"/*.jkp)
  for archive in "$ours" "$work/zip.zip" "$work/7z.zip"; do check_archive "$archive"; done
  inputBytes=$(find "$kit/実技用" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
  files=$(find "$kit/実技用" -type f | wc -l)
  awk -v shape="$shape ($files files)" -v inb="$inputBytes" \
    -v ow="$(median "$work/$shape-ours.txt" 1)" -v oc="$(median "$work/$shape-ours.txt" 2)" \
    -v orss="$(median "$work/$shape-ours.txt" 3)" \
    -v zw="$(median "$work/$shape-zip.txt" 1)" -v zc="$(median "$work/$shape-zip.txt" 2)" \
    -v sw="$(median "$work/$shape-7z.txt" 1)" -v sc="$(median "$work/$shape-7z.txt" 2)" \
    -v os="$(stat -c %s "$ours")" -v zs="$(stat -c %s "$work/zip.zip")" 'BEGIN {
      printf "| %-22s | %10.1f | %9.2f | %9.2f | %9.4f | %5.1f MiB | %9.2f | %9.2f | %7.2f s |\n",
        shape, inb / 1e6, ow / zw, oc / zc, os / zs, orss / 1024, sw / zw, sc / zc, zw }'
  rm -rf "$kit"
done
echo
echo "ours/zip and 7zz/zip: wall time; CPU/zip and 7zz CPU: user + system time against zip's;"
echo "ours also stores the kit's system files (a few KB) and flushes its file to the disk."
echo
"$build/bench/bench_deflate_compare" "$corpus" "$rounds"
