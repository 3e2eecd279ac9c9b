#!/usr/bin/env bash
# Stages the demo kit into FOLDER with PROGRAM copied inside it:
#   scripts/stage-kit.sh FOLDER [PROGRAM]
# The kit's sources are UTF-8 with LF in the repository; on disk the kit's
# INI files, the knowledge answers and the part logs are Shift_JIS (CP932)
# with CR LF, as the kit's own programs write them. The exam is made to have
# started an hour ago and the answer files to have been saved just now, so
# that the confirmation screen lists them.
set -euo pipefail
if (($# < 1 || $# > 2)) || [ -z "$1" ]; then
  echo "usage: $0 FOLDER [PROGRAM]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
dest=$1
program=${2:-}
if [ -n "$program" ] && [ ! -f "$program" ]; then
  echo "stage-kit: program $program not found" >&2
  exit 1
fi

# Only an earlier staging is replaced; any other folder with contents stays.
if [ -e "$dest" ]; then
  if [ -n "$(ls -A "$dest")" ] && [ ! -f "$dest/system/system.ini" ]; then
    echo "stage-kit: $dest is not empty and holds no staged kit; not replacing it" >&2
    exit 1
  fi
  rm -rf "$dest"
fi
mkdir -p "$dest"
cp -r "$here/kit/." "$dest/"
rm -f "$dest/make-pictures.sh"

started=$(date -d '1 hour ago' '+%Y/%m/%d %H:%M:%S')
sed -i "s|^試験時間=.*|試験時間=$started|" "$dest/system/shiken.ini"

find "$dest" \( -name '*.ini' -o -name '*.csv' -o -name 'log.txt' -o -name 'cpu.txt' \) -type f |
while IFS= read -r file; do
  sed 's/$/\r/' "$file" | iconv -f UTF-8 -t CP932 >"$file.sjis"
  mv "$file.sjis" "$file"
done

find "$dest/実技用" -type f -exec touch {} +

if [ -n "$program" ]; then
  cp "$program" "$dest/teishutsu"
fi
