#!/usr/bin/env bash
# Packs one staging of the demo kit, with a large text and a noise file in
# its practical folder, at fixed file times, a fixed clock and fixed header
# bytes, with 1 and with 8 threads, by each bench_kit_fingerprint given, and
# prints the SHA-256 of each archive. To check that a change writes the same
# bytes, keep a copy of the program built before it and give both:
#   bench/kit-fingerprint.sh OLD_PROGRAM build/dev/bench/bench_kit_fingerprint
# (the staging puts the exam's start an hour before now, so only programs
# run on the same staging can be compared).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if (($# < 1)); then
  echo "usage: $0 PROGRAM..." >&2
  exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
"$here/scripts/stage-kit.sh" "$scratch/kit" >/dev/null
python3 - "$scratch/kit/実技用" <<'PY'
import random, sys
rng = random.Random(7)
words = ["提出", "answer", "売上", "集計", "表", "2027", "kit", "examinee"]
with open(sys.argv[1] + "/big.txt", "w", encoding="utf-8") as out:
    out.write(" ".join(rng.choice(words) for _ in range(700000)))
with open(sys.argv[1] + "/noise.bin", "wb") as out:
    out.write(rng.randbytes(2300000))
PY
find "$scratch/kit" -exec touch -h -d "2027-01-03 09:00:00" {} +
for program in "$@"; do
  for threads in 1 8; do
    rm -rf -- "$scratch/run"
    cp -a -- "$scratch/kit" "$scratch/run"
    name=$("$program" "$scratch/run" "$threads")
    printf '%s  %s threads  %s\n' "$(sha256sum <"$scratch/run/$name" | cut -d' ' -f1)" \
      "$threads" "$program"
  done
done
