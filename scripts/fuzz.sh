#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 20)
# from its seed corpus in fuzz/corpus/<target>. Any crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
scripts/build.sh fuzz fuzz_all
shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets yet"
  exit 0
fi
pids=()
for target in "${targets[@]}"; do
  name=$(basename "$target")
  name=${name#fuzz_}
  work=$(mktemp -d)
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  ( "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="build/fuzz/$name-" \
      "$work" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1 \
      && echo "fuzz $name: ok" || { echo "fuzz $name: FAILED"; tail -40 "build/fuzz/$name.log"; exit 1; } ) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
