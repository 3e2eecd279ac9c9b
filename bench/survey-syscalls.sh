#!/usr/bin/env bash
# survey-syscalls.sh JKP_SURVEY [FILES_PER_FOLDER] [FOLDERS]
#
# Counts the system calls of one jkp-survey run over a practical folder of
# FOLDERS x FILES_PER_FOLDER files (default 200 x 50 = 10,000) and prints
# them per file, with the whole run's wall time. Needs strace.
set -euo pipefail
tool=${1:?usage: survey-syscalls.sh JKP_SURVEY [FILES_PER_FOLDER] [FOLDERS]}
per_folder=${2:-50}
folders=${3:-200}
kit=$(mktemp -d "${TMPDIR:-/tmp}/teishutsu-survey-syscalls-XXXXXX")
trap 'rm -rf "$kit"' EXIT

python3 - "$kit" "$per_folder" "$folders" <<'PY'
import os, sys
kit, per_folder, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def ini(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("cp932"))
ini(f"{kit}/system/system.ini", "[基本情報]\n部数=1\n")
ini(f"{kit}/system/1/setup.ini", "[基本情報]\n試験区分=2\n部種名称=実技\n試験開始=1\n")
ini(f"{kit}/system/shiken.ini", "[試験情報]\n試験時間=2000/01/01 00:00:00\n")
for d in range(folders):
    sub = f"{kit}/実技用/folder{d}"
    os.makedirs(sub)
    for i in range(per_folder):
        with open(f"{sub}/file{i}.txt", "w") as f:
            f.write("answer")
PY

files=$((per_folder * folders))
"$tool" "$kit" > /dev/null  # warm the caches
start=$(date +%s.%N)
"$tool" "$kit" > /dev/null
end=$(date +%s.%N)
summary=$(strace -f -c -o /dev/stdout "$tool" "$kit" 2>/dev/null | tail -n +1 || true)
total=$(printf '%s\n' "$summary" | awk '$NF=="total" {print $4}')
printf '%s\n' "$summary" | grep -E '^ *[0-9]' | sort -k4 -n -r | head -12
awk -v files="$files" -v total="$total" -v start="$start" -v end="$end" 'BEGIN {
    printf "files: %d  system calls: %d  per file: %.2f\n", files, total, total / files
    printf "wall time of one run (no strace): %.3f s\n", end - start
}'
