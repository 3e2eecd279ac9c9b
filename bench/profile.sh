#!/usr/bin/env bash
# Where the time of the Deflate encoder and of the small-file path goes, on
# one processor:
#
#   encoder  perf on deflate-file over Japanese prose (CP932, UTF-8) and the
#            text class, each class's files joined into one input: the
#            hottest functions, and the source lines of the hottest one
#            (everything of the search is inlined into it)
#   small    jkp-pack on 10,000 small files: the share of each step of the
#            build (perf, with frame pointers), the system calls per file
#            (strace -c) and the allocations per file and where they are
#            made (valgrind's memory xtree)
#
# usage: bench/profile.sh [encoder|small|all]     (default all)
#   CORPUS_DIR  an existing corpus (bench/make-corpus.py -o DIR prose text many)
#   BUILD_DIR   the profiling build (default build/bench-prof: the bench
#               preset with -g -fno-omit-frame-pointer, built here)
#   CPU         the processor to pin to (default the last one)
#
# The figures are shares of samples, not times: they hold under load, but
# say the load (printed) beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
case $what in encoder | small | all) ;; *)
  echo "usage: bench/profile.sh [encoder|small|all]" >&2
  exit 2
  ;;
esac
build=${BUILD_DIR:-build/bench-prof}
cpu=${CPU:-$(($(nproc) - 1))}
for tool in perf strace valgrind taskset; do
  command -v "$tool" >/dev/null || {
    echo "profile.sh: $tool is missing (scripts/install-deps.sh bench)" >&2
    exit 1
  }
done

cmake --preset bench -B "$build" -DCMAKE_CXX_FLAGS="-g -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-g -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" --target deflate-file jkp-pack >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/teishutsu-profile-XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=${CORPUS_DIR:-$work/corpus}
if [[ -z "${CORPUS_DIR:-}" ]]; then bench/make-corpus.py -o "$corpus" prose text many >/dev/null; fi
# Pinned to one processor, a program sees only it (bench/pinned_nprocs.c),
# so the build runs on one thread as on a one-core PC.
cc -shared -fPIC -O2 -o "$work/pinned_nprocs.so" bench/pinned_nprocs.c -ldl
pin=(taskset -c "$cpu" env LD_PRELOAD="$work/pinned_nprocs.so")
echo "pinned to processor $cpu; $(uptime | sed 's/.*load/load/')"

# The hottest symbol of a recording, and the source lines inside it.
hottest() { # PERF_DATA LINES
  perf report -i "$1" --no-children --sort symbol --stdio -q 2>/dev/null |
    grep -E '^ +[0-9.]+%' | awk -v n="$2" 'NR <= n' | sed -E 's/ +- +- *$//; s/ +$//'
}
hot_lines() { # PERF_DATA SYMBOL LINES
  perf annotate -i "$1" --stdio -l -s "$2" 2>/dev/null |
    sed -n '/Sorted summary/,/Percent/p' | grep -E '^ +[0-9]' | awk -v n="$3" 'NR <= n' |
    while read -r share location; do
      local file=${location%%:*} line=${location##*:} path
      path=$(find deflate base zip readback submission common platform /usr/include/c++ -name "$file" 2>/dev/null | head -1)
      printf '  %6s%%  %-30s %s\n' "$share" "$location" \
        "$( [[ -n $path ]] && sed -n "${line}p" "$path" | sed 's/^ *//' | cut -c1-80)"
    done
}

if [[ $what == encoder || $what == all ]]; then
  echo
  echo "== the encoder (deflate-file), shares of its samples"
  for class in prose/sjis prose/utf8 text; do
    input=$work/${class//\//-}.in
    find "$corpus/$class" -type f | LC_ALL=C sort | xargs cat >"$input"
    # Some 60 MB per class, so that the samples are many.
    repeats=$((60000000 / $(stat -c %s "$input") + 1))
    "${pin[@]}" perf record -q -F 4000 -o "$work/deflate.perf" -- sh -c \
      "for i in \$(seq $repeats); do '$build/tools/deflate-file' '$input' '$work/out.raw' >/dev/null; done" \
      2>/dev/null
    echo
    echo "-- $class ($(stat -c %s "$input") bytes x $repeats)"
    hottest "$work/deflate.perf" 5
    symbol=$(hottest "$work/deflate.perf" 1 | sed -E 's/^ +[0-9.]+% +\[.\] //')
    echo "  source lines of the first:"
    hot_lines "$work/deflate.perf" "$symbol" 12
  done
fi

if [[ $what == small || $what == all ]]; then
  kit=$work/kit
  scripts/stage-kit.sh "$kit" >/dev/null
  rm -rf "$kit/実技用"
  cp -r "$corpus/many" "$kit/実技用"
  printf '[Archive]\r\nPassword=%s\r\n' 'bench-Pw!42' >"$kit/teishutsu.ini"
  files=$(find "$kit/実技用" -type f | wc -l)
  pack() { rm -f "$kit"/*.jkp "$kit/system/log.txt"; "$@" "$build/tools/jkp-pack" "$kit" 12345 101 >/dev/null; }
  pack "${pin[@]}" # warm the caches

  echo
  echo "== the small-file path: jkp-pack on $files files, one processor"
  "${pin[@]}" perf record -q -F 4000 -g -o "$work/pack.perf" -- \
    "$build/tools/jkp-pack" "$kit" 12345 101 >/dev/null 2>&1
  rm -f "$kit"/*.jkp "$kit/system/log.txt"
  echo "-- steps, inclusive shares of jkp-pack's samples (libdeflate: the read-back's inflate and CRC)"
  perf report -i "$work/pack.perf" --comm jkp-pack --children --sort symbol --stdio -q -g none \
    --percentage relative 2>/dev/null | grep -E '^ +[0-9.]+%' |
    grep -E '\] teishutsu::(\(anonymous namespace\)::)?(SubmissionBuild::(Plan|WriteArchive)|DeflateStream|Encoder::ParseLazy|deflate::BlockWriter::WriteBlock|ZipEncryptEngine::EncodeBuffer|VerifyArchive|DecryptTogether|KitLog::Append|FileHandle::ReadFull|ReadDirectory)' |
    sed -E 's/\(anonymous namespace\)/{anon}/; s/\(.*$//' | awk '!seen[$4]++ {printf "  %8s  %s\n", $1, $4}'
  echo "-- by library (own samples)"
  perf report -i "$work/pack.perf" --comm jkp-pack --no-children --sort dso --stdio -q \
    --percentage relative 2>/dev/null | grep -E '^ +[0-9.]+%' | awk 'NR <= 4 {printf "  %8s  %s\n", $1, $2}'

  echo
  echo "-- system calls"
  # From the whole trace rather than strace -c, which leaves out the calls it
  # cannot name (getxattrat, 0x1d0, one per file on Linux 6.13 and later).
  pack "${pin[@]}" strace -f -qq -o "$work/strace.txt"
  sed -E 's/^[0-9]+ +//; s/\(.*//; s/^syscall_0x1d0$/getxattrat/' "$work/strace.txt" |
    grep -E '^[a-z_0-9]+$' | sort | uniq -c | sort -n -r |
    awk -v files="$files" '{total += $1} $1 >= 100 {printf "  %-16s %7d  %5.2f per file\n", $2, $1, $1 / files}
      END {printf "  %d in all, %.2f per file\n", total, total / files}'
  echo
  echo "-- allocations (valgrind)"
  pack "${pin[@]}" valgrind --tool=memcheck --leak-check=no --xtree-memory=full \
    --xtree-memory-file="$work/xtree.kcg" 2>"$work/valgrind.txt"
  grep 'total heap usage' "$work/valgrind.txt" | sed 's/^==[0-9]*== *//'
  python3 - "$work/xtree.kcg" "$files" <<'PY'
import collections, re, sys
# A function's own allocations are its cost lines that follow no "calls=".
names, own, own_bytes = {}, collections.Counter(), collections.Counter()
function, after_call = None, False
for line in open(sys.argv[1]):
    m = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if m:
        if m.group(3):
            names[m.group(2)] = m.group(3)
        if m.group(1) == "fn":
            function = m.group(2)
        continue
    if line.startswith("calls="):
        after_call = True
        continue
    if line[:1].isdigit():
        if after_call:
            after_call = False
            continue
        fields = line.split()
        if function and len(fields) >= 5:
            own[function] += int(fields[4])
            own_bytes[function] += int(fields[3])
files = int(sys.argv[2])
total = sum(own.values())
print("  %d allocations, %.1f per file; the callers of the most:" % (total, total / files))
for key, count in own.most_common(15):
    name = names.get(key, key).replace("(anonymous namespace)", "{anon}").replace("[abi:cxx11]", "")
    print("  %7d  %4.1f per file  %8d B  %s" % (count, count / files, own_bytes[key], re.sub(r"\(.*", "", name)[-90:]))
PY
fi
