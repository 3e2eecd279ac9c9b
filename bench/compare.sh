#!/usr/bin/env bash
# The speed tables of the package step and of the Deflate encoder, from one
# run, as ratios against the tools a proctor would use instead:
#
#   jkp-pack KIT 12345 101              (ours, with the read-back check)
#   zip -q -r -e -P PW out.zip 実技用    (Info-ZIP)
#   7zz a -tzip -mem=ZipCrypto -pPW ... (7-Zip, with its threads)
#
# on three folder shapes (the practical answer folder; 10,000 small files;
# 200 MB in two files, half text and half random), then raw Deflate of the
# corpus classes by ours, zlib level 6 and libdeflate level 6
# (bench/deflate_compare.cpp). The shape "huge" (one file of 1 GiB, half
# text) and "many40k" (40,000 small files, the memory figure: peak RSS must
# stay within 32 MiB whatever the file count) are named in SHAPES only.
#
# usage: bench/compare.sh [--cpus LIST]... [ROUNDS]
#   --cpus LIST  pins every tool to the processors LIST (taskset -c LIST, e.g.
#                0,1 or 0), as on an exam PC with that many; repeat it for a
#                table per set (--cpus 0,1 --cpus 0), "all" for no pinning.
#                Without it, nothing is pinned.
#   ROUNDS       default 5; huge and many40k at most 3
#   CORPUS_DIR   an existing corpus (bench/make-corpus.py -o DIR all many large)
#   BUILD_DIR    the optimised build with benchmarks (default build/bench, built here)
#   SHAPES       the folder shapes to time (default "practical many large";
#                also "huge" and "many40k", made here unless CORPUS_DIR holds them)
#   PINNED_SEES_ALL=1  a pinned program counts every processor of the
#                machine, as glibc reports it (by default each timed program
#                counts only its pinned ones, bench/pinned_nprocs.c)
#   DEFLATE_TABLE=0    leaves out the raw Deflate table
#
# Rounds are interleaved (ours, zip, 7-Zip for each processor set, then the
# next round) so that drift hits every tool alike; the figures are medians,
# and "load" is the median of the machine's one-minute load average taken
# before each round (other work on the machine slows every tool, the pinned
# ones most). Wall and CPU time and peak RSS come from /usr/bin/time. Every
# archive is opened by unzip, 7-Zip and Python's zipfile afterwards, outside
# the timing.
set -euo pipefail
cd "$(dirname "$0")/.."
cpuSets=()
while (($# > 0)); do
  case $1 in
    --cpus)
      [[ -n ${2:-} ]] || { echo "compare.sh: --cpus needs a processor list" >&2; exit 2; }
      cpuSets+=("$2")
      shift 2
      ;;
    --cpus=*) cpuSets+=("${1#--cpus=}"); shift ;;
    -*) echo "usage: bench/compare.sh [--cpus LIST]... [ROUNDS]" >&2; exit 2 ;;
    *) break ;;
  esac
done
(($# <= 1)) || { echo "usage: bench/compare.sh [--cpus LIST]... [ROUNDS]" >&2; exit 2; }
rounds=${1:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: ROUNDS must be a positive number" >&2; exit 2; }
((${#cpuSets[@]} > 0)) || cpuSets=(all)
for cpus in "${cpuSets[@]}"; do
  if [[ $cpus != all ]] && ! taskset -c "$cpus" true 2>/dev/null; then
    echo "compare.sh: cannot pin to processors '$cpus'" >&2
    exit 2
  fi
done
build=${BUILD_DIR:-build/bench}
shapes=${SHAPES:-practical many large}

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target jkp-pack bench_deflate_compare >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/teishutsu-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=${CORPUS_DIR:-$work/corpus}
if [[ -z "${CORPUS_DIR:-}" ]]; then
  # shellcheck disable=SC2086
  bench/make-corpus.py -o "$corpus" all ${shapes//many40k/} >/dev/null
fi

preload=()
if [[ ${PINNED_SEES_ALL:-0} != 1 ]]; then
  cc -shared -fPIC -O2 -o "$work/pinned_nprocs.so" bench/pinned_nprocs.c -ldl
  preload=(env LD_PRELOAD="$work/pinned_nprocs.so")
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

# One timed run appends "wall cpu rssKiB" to OUT. CPUS pins it.
timed() { # OUT CPUS COMMAND...
  local out=$1 cpus=$2
  shift 2
  local pin=()
  if [[ $cpus != all ]]; then pin=(taskset -c "$cpus" "${preload[@]}"); fi
  /usr/bin/time -f '%e %U %S %M' -o "$work/t" "${pin[@]}" "$@" >/dev/null 2>"$work/err" || {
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

# Results per shape and processor set: $work/<shape>@<cpus>-<tool>.txt and
# the load before each round in $work/<shape>@<cpus>-load.txt.
for shape in $shapes; do
  kit=$work/kit-$shape
  scripts/stage-kit.sh "$kit" >/dev/null
  rm -rf "$kit/実技用"
  cp -r "$(shape_folder "$shape")" "$kit/実技用"
  printf '[Archive]\r\nPassword=%s\r\n' "$password" >"$kit/teishutsu.ini"
  n=$rounds
  if [[ $shape == huge || $shape == many40k ]]; then n=$((rounds < 3 ? rounds : 3)); fi
  for ((round = 1; round <= n; round++)); do
    for cpus in "${cpuSets[@]}"; do
      at=$work/$shape@$cpus
      cut -d' ' -f1 /proc/loadavg >>"$at-load.txt"
      rm -f "$kit"/*.jkp "$work/zip.zip" "$work/7z.zip"
      # Every build logs each practical file: without this the kit's log of
      # the third round of 40,000 files would be a large file of its own.
      rm -f "$kit/system/log.txt"
      timed "$at-ours.txt" "$cpus" "$build/tools/jkp-pack" "$kit" 12345 101
      (cd "$kit" && timed "$at-zip.txt" "$cpus" zip -q -r -e -P "$password" "$work/zip.zip" 実技用)
      (cd "$kit" && timed "$at-7z.txt" "$cpus" "$sevenzip" a -bd -tzip -mem=ZipCrypto \
        -p"$password" "$work/7z.zip" 実技用)
    done
  done
  ours=$(ls "$kit"/*.jkp)
  for archive in "$ours" "$work/zip.zip" "$work/7z.zip"; do check_archive "$archive"; done
  find "$kit/実技用" -type f -printf '%s\n' | awk '{s += $1} END {print s, NR}' >"$work/$shape-input.txt"
  stat -c %s "$ours" "$work/zip.zip" | paste -sd' ' >"$work/$shape-sizes.txt"
  rm -rf "$kit"
done

printf '| %-22s | %-7s | %8s | %9s | %9s | %9s | %9s | %9s | %9s | %8s | %5s |\n' shape cpus \
  "input MB" "ours/zip" "CPU/zip" "size/zip" "ours RSS" "7zz/zip" "7zz CPU" "zip wall" load
printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------------------ --------- ---------- \
  ----------- ----------- ----------- ----------- ----------- ----------- ---------- -------
for shape in $shapes; do
  read -r inputBytes files <"$work/$shape-input.txt"
  read -r os zs <"$work/$shape-sizes.txt"
  for cpus in "${cpuSets[@]}"; do
    at=$work/$shape@$cpus
    awk -v shape="$shape ($files files)" -v cpus="$cpus" -v inb="$inputBytes" \
      -v ow="$(median "$at-ours.txt" 1)" -v oc="$(median "$at-ours.txt" 2)" \
      -v orss="$(median "$at-ours.txt" 3)" \
      -v zw="$(median "$at-zip.txt" 1)" -v zc="$(median "$at-zip.txt" 2)" \
      -v sw="$(median "$at-7z.txt" 1)" -v sc="$(median "$at-7z.txt" 2)" \
      -v load="$(median "$at-load.txt" 1)" -v os="$os" -v zs="$zs" 'BEGIN {
        printf "| %-22s | %-7s | %8.1f | %9.2f | %9.2f | %9.4f | %5.1f MiB | %9.2f | %9.2f | %6.2f s | %5.1f |\n",
          shape, cpus, inb / 1e6, ow / zw, oc / zc, os / zs, orss / 1024, sw / zw, sc / zc, zw, load }'
  done
done
echo
echo "ours/zip and 7zz/zip: wall time; CPU/zip and 7zz CPU: user + system time against zip's;"
echo "ours also stores the kit's system files (a few KB) and flushes its file to the disk."
echo "cpus: the processors every tool was pinned to (taskset -c), each counting only those"
echo "unless PINNED_SEES_ALL=1; load: the median one-minute load average before the rounds"
echo "(this machine has $(nproc) processors)."
if ((${#cpuSets[@]} > 1)); then
  # The wall-time ratios side by side, one column pair per processor set.
  echo
  header="| shape"
  rule="|---"
  for cpus in "${cpuSets[@]}"; do
    header+=" | $cpus: ours/zip | 7zz/zip | load"
    rule+="|---|---|---"
  done
  echo "$header |"
  echo "$rule|"
  for shape in $shapes; do
    read -r inputBytes files <"$work/$shape-input.txt"
    row=$(awk -v b="$inputBytes" -v f="$files" -v s="$shape" 'BEGIN {printf "| %s (%.0f MB, %d files)", s, b / 1e6, f}')
    for cpus in "${cpuSets[@]}"; do
      at=$work/$shape@$cpus
      row+=$(awk -v ow="$(median "$at-ours.txt" 1)" -v zw="$(median "$at-zip.txt" 1)" \
        -v sw="$(median "$at-7z.txt" 1)" -v load="$(median "$at-load.txt" 1)" \
        'BEGIN {printf " | %.2f | %.2f | %.1f", ow / zw, sw / zw, load}')
    done
    echo "$row |"
  done
fi
if [[ ${DEFLATE_TABLE:-1} != 0 ]]; then
  echo
  "$build/bench/bench_deflate_compare" "$corpus" "$rounds"
fi
