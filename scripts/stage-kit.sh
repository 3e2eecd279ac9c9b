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

# Only an earlier staging of this script is replaced: a folder holding its
# mark, or the run command's own folder. Anything else with contents may be
# a real kit holding an examinee's answers, so it stays as it is.
mark=.staged-demo-kit
own_folder=$here/build/demo-kit
if [ -L "$dest" ] || { [ -e "$dest" ] && [ ! -d "$dest" ]; }; then
  echo "stage-kit: $dest is not a folder; not replacing it" >&2
  exit 1
fi
if [ -d "$dest" ] && ! contents=$(ls -A -- "$dest"); then
  echo "stage-kit: cannot list $dest; not replacing it" >&2
  exit 1
fi
if [ -d "$dest" ] && [ -n "$contents" ]; then
  if [ ! -f "$dest/$mark" ] && [ "$(realpath -m -- "$dest")" != "$(realpath -m -- "$own_folder")" ]; then
    echo "stage-kit: $dest is not empty and is no staging of this script; not replacing it" >&2
    exit 1
  fi
  rm -rf -- "$dest"
fi
mkdir -p "$dest"
cp -r "$here/kit/." "$dest/"
rm -f "$dest/make-pictures.sh"
echo "A demo kit staged by scripts/stage-kit.sh, which may replace this folder." >"$dest/$mark"

started=$(date -d '1 hour ago' '+%Y/%m/%d %H:%M:%S')
sed -i "s|^試験時間=.*|試験時間=$started|" "$dest/system/shiken.ini"

find "$dest" \( -name '*.ini' -o -name '*.csv' -o -name 'log.txt' -o -name 'cpu.txt' \) -type f |
while IFS= read -r file; do
  sed 's/$/\r/' "$file" | iconv -f UTF-8 -t CP932 >"$file.sjis"
  mv "$file.sjis" "$file"
done

find "$dest/実技用" -type f -exec touch {} +
# The settings file holds the archive password: its owner's alone, as the
# installer leaves it.
chmod 0600 "$dest/teishutsu.ini"

if [ -n "$program" ]; then
  cp "$program" "$dest/teishutsu"
fi
