#!/usr/bin/env bash
# deflate-file on the benchmark corpus and on generated big files: every
# output must inflate (zlib, raw, window bits -15, Python's binding) to the
# input, and the printed CRC-32 must be zlib's. Peak memory of deflate-file
# is measured with /usr/bin/time -v on a file of more than 100 MiB and on
# one of 1 GiB; it must stay below 32 MiB.
#
#   bench/deflate-roundtrip.sh
#
# Builds the bench preset (BUILD_DIR, default build/release); the corpus
# (or CORPUS_DIR when set) and the big files live in a temporary folder,
# which needs about 2.5 GiB. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
make_corpus=${MAKE_CORPUS:-bench/make-corpus.py}
limit_kib=$((32 * 1024))

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target deflate-file >/dev/null
tool=$(realpath "$build/tools/deflate-file")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=${CORPUS_DIR:-}
if [[ -z "$corpus" ]]; then
  corpus="$work/corpus"
  "$make_corpus" -o "$corpus" all >/dev/null
fi

# Big files: a 112 MiB mix of every class, and 1 GiB of the same mix.
mkdir -p "$work/big"
find "$corpus" -type f ! -name 'MANIFEST-*' ! -name 'SOURCES-*' -print0 | sort -z | xargs -0 cat >"$work/big/mix.bin"
python3 - "$work/big" <<'PY'
import os, sys
folder = sys.argv[1]
mix = open(os.path.join(folder, "mix.bin"), "rb").read()
for name, size in (("mix_112MiB.bin", 112 << 20), ("mix_1GiB.bin", 1 << 30)):
    with open(os.path.join(folder, name), "wb") as out:
        left = size
        while left:
            piece = mix[:left]
            out.write(piece)
            left -= len(piece)
os.remove(os.path.join(folder, "mix.bin"))
PY

# Checks one file: inflate in pieces (bounded memory) and compare; CRC.
check() {
  local in=$1 out=$2 crc=$3
  python3 - "$in" "$out" "$crc" <<'PY'
import sys, zlib
src, packed, printed = sys.argv[1], sys.argv[2], sys.argv[3]
inflater = zlib.decompressobj(-15)
crc = 0
piece = 1 << 22  # at most this much output at a time, whatever the ratio
with open(src, "rb") as original, open(packed, "rb") as stream:
    def compare(data):
        global crc
        if original.read(len(data)) != data:
            sys.exit("%s: inflated bytes differ" % src)
        crc = zlib.crc32(data, crc)
    while True:
        chunk = stream.read(1 << 20)
        if not chunk:
            compare(inflater.flush())
            break
        data = inflater.decompress(chunk, piece)
        compare(data)
        while inflater.unconsumed_tail:
            compare(inflater.decompress(inflater.unconsumed_tail, piece))
    if original.read(1):
        sys.exit("%s: inflated stream is short" % src)
if not inflater.eof or inflater.unused_data:
    sys.exit("%s: stream does not end with its final block" % src)
if printed != "%08x" % crc:
    sys.exit("%s: printed CRC %s, zlib %08x" % (src, printed, crc))
PY
}

count=0
while IFS= read -r -d '' file; do
  crc=$("$tool" "$file" "$work/out.raw")
  check "$file" "$work/out.raw" "$crc"
  count=$((count + 1))
done < <(find "$corpus" -type f ! -name 'MANIFEST-*' ! -name 'SOURCES-*' -print0 | sort -z)
echo "corpus: $count files round-trip, CRCs equal zlib's"

status=0
for file in "$work/big/mix_112MiB.bin" "$work/big/mix_1GiB.bin"; do
  size=$(stat -c %s "$file")
  crc=$(/usr/bin/time -v -o "$work/time.txt" "$tool" "$file" "$work/out.raw")
  check "$file" "$work/out.raw" "$crc"
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  packed=$(stat -c %s "$work/out.raw")
  printf '%s: %d bytes -> %d, round trip and CRC ok, peak RSS %d KiB, %s\n' \
    "$(basename "$file")" "$size" "$packed" "$peak" "$wall"
  if ((peak >= limit_kib)); then
    echo "peak memory $peak KiB is not below $limit_kib KiB" >&2
    status=1
  fi
done
exit $status
