#!/usr/bin/env bash
# Two builds of jkp-pack against each other and against `zip -r -e`, the
# rounds interleaved (before, after, zip for each processor set, then the
# next round) so that drift hits all three alike; the figures are medians
# of wall time, each build's against zip's of the same rounds:
#
#   bench/compare-builds.sh [--cpus LIST]... OLD_JKP_PACK NEW_JKP_PACK
#
# To keep a build from before a change: `git archive COMMIT | tar -x -C DIR`,
# then `cmake --preset bench -S DIR -B DIR/build` and build jkp-pack there.
#   --cpus LIST  as in bench/compare.sh (default: 0,1 and 0); each program
#                counts only the processors it is pinned to
#   ROUNDS       rounds of the small files (default 7); the practical folder
#                has 5, 200 MB 3
#   CORPUS_DIR   an existing corpus (bench/make-corpus.py -o DIR all practical many large)
#   SHAPES       default "practical many large"
set -euo pipefail
cd "$(dirname "$0")/.."
cpuSets=()
while (($# > 0)); do
  case $1 in
    --cpus) cpuSets+=("$2"); shift 2 ;;
    --cpus=*) cpuSets+=("${1#--cpus=}"); shift ;;
    *) break ;;
  esac
done
(($# == 2)) || { echo "usage: bench/compare-builds.sh [--cpus LIST]... OLD_JKP_PACK NEW_JKP_PACK" >&2; exit 2; }
before=$(realpath "$1")
after=$(realpath "$2")
((${#cpuSets[@]} > 0)) || cpuSets=("0,1" "0")
rounds=${ROUNDS:-7}
shapes=${SHAPES:-practical many large}

work=$(mktemp -d "${TMPDIR:-/tmp}/teishutsu-builds-XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=${CORPUS_DIR:-$work/corpus}
if [[ -z "${CORPUS_DIR:-}" ]]; then
  # shellcheck disable=SC2086
  bench/make-corpus.py -o "$corpus" all $shapes >/dev/null
fi
cc -shared -fPIC -O2 -o "$work/pinned_nprocs.so" bench/pinned_nprocs.c -ldl
password='bench-Pw!42'

# One timed run appends its wall time in microseconds to OUT.
timed() { # OUT CPUS COMMAND...
  local out=$1 cpus=$2
  shift 2
  local start end
  start=$(date +%s%N)
  taskset -c "$cpus" env LD_PRELOAD="$work/pinned_nprocs.so" "$@" >/dev/null 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo $(((end - start) / 1000)) >>"$out"
}
median() { sort -g "$1" | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

for shape in $shapes; do
  kit=$work/kit-$shape
  scripts/stage-kit.sh "$kit" >/dev/null
  rm -rf "$kit/実技用"
  cp -r "$corpus/$shape" "$kit/実技用"
  printf '[Archive]\r\nPassword=%s\r\n' "$password" >"$kit/teishutsu.ini"
  n=$rounds
  [[ $shape == practical ]] && n=$((rounds < 5 ? rounds : 5))
  [[ $shape == large ]] && n=$((rounds < 3 ? rounds : 3))
  for ((round = 1; round <= n; round++)); do
    for cpus in "${cpuSets[@]}"; do
      at=$work/$shape@$cpus
      cut -d' ' -f1 /proc/loadavg >>"$at-load"
      for build in before after; do
        rm -f "$kit"/*.jkp "$kit/system/log.txt"
        program=$before
        [[ $build == after ]] && program=$after
        timed "$at-$build" "$cpus" "$program" "$kit" 12345 101
      done
      rm -f "$work/zip.zip"
      (cd "$kit" && timed "$at-zip" "$cpus" zip -q -r -e -P "$password" "$work/zip.zip" 実技用)
    done
  done
  rm -rf "$kit"
done

echo "| shape | processors | before/zip | after/zip | zip wall | load |"
echo "|---|---|---|---|---|---|"
for shape in $shapes; do
  for cpus in "${cpuSets[@]}"; do
    at=$work/$shape@$cpus
    awk -v s="$shape" -v c="$cpus" -v b="$(median "$at-before")" -v a="$(median "$at-after")" \
      -v z="$(median "$at-zip")" -v l="$(median "$at-load")" \
      'BEGIN {printf "| %s | %s | %.3f | %.3f | %.2f s | %.1f |\n", s, c, b / z, a / z, z / 1e6, l}'
  done
done
