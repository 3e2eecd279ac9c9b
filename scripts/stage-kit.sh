#!/usr/bin/env bash
# Stages the demo kit into FOLDER with PROGRAM copied inside it:
#   scripts/stage-kit.sh FOLDER [PROGRAM]
# The kit's sources are UTF-8 with LF in the repository; on disk the kit's
# INI files are Shift_JIS (CP932) with CR LF, as the kit's own programs write.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest=$1
program=${2:-}
rm -rf "$dest"
mkdir -p "$dest"
cp -r "$here/kit/." "$dest/"
find "$dest" \( -name '*.ini' -o -name '*.csv' -o -name 'log.txt' -o -name 'cpu.txt' \) -type f |
while IFS= read -r file; do
  sed 's/$/\r/' "$file" | iconv -f UTF-8 -t CP932 >"$file.sjis"
  mv "$file.sjis" "$file"
done
if [ -n "$program" ]; then
  cp "$program" "$dest/teishutsu"
fi
