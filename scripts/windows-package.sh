#!/usr/bin/env bash
# The delivery for Windows exam PCs: builds the optimised Windows build (the
# windows-release preset) and zips what a proctor copies into a kit folder:
#   scripts/windows-package.sh   ->   build/teishutsu-VERSION-windows.zip
# The zip holds the files themselves, no folder around them: opened in
# Explorer it shows exactly what goes beside system\ and 実技用\, and
# "Extract all" already puts them into a folder named after the zip.
#
# Beside the programs: every DLL they import that is not Windows' own (Qt's
# and the compiler's run-times, found by reading the imports of each file,
# those of the DLLs too), the Windows platform plugin and the style plugin
# with their own imports, Qt's Japanese catalogue, the settings template and
# a short read-me for proctors in Shift_JIS with CR LF (Notepad's and every
# Japanese Windows' text).
#
# Names in the zip are UTF-8 with the UTF-8 flag (bit 11), as Python's
# zipfile writes them: Explorer honours the flag from Windows 8 on whatever
# the system's language, as 7-Zip and Info-ZIP do; Shift_JIS names without
# the flag read right only on a Japanese Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=build/windows-release

# The build speaks on standard error: standard output is the zip's path.
scripts/build.sh windows-release >&2
qt=$(scripts/windows-qt.sh --prefix)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "windows-package: no version in $build/CMakeCache.txt" >&2; exit 1; }

stage=$build/delivery
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
cp "$build/app/teishutsu.exe" "$build"/tools/{jkp-check,jkp-pack,jkp-survey,deflate-file}.exe "$stage/"
# The folder layout of a deployed Qt: plugins in folders of their own beside
# the program, the catalogue in translations\, where Qt looks when its DLLs
# sit beside the program (screens/qt_translations.cpp asks Qt for that
# folder). Without the style plugin Qt falls back to its plain Windows 95 look.
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt/translations/qtbase_ja.qm" "$stage/translations/"
cp "$build/packaging/teishutsu.ini" "$stage/teishutsu.ini"
readme=はじめにお読みください.txt
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "packaging/windows/$readme" |
  iconv -f UTF-8 -t CP932 >"$stage/$readme"

# The DLLs the staged programs and plugins import, followed through the DLLs
# they bring; a name found in neither of the folders the build links from is
# one of Windows' own (KERNEL32.dll, USER32.dll, ...), which every PC has.
# Names are compared without case, as Windows finds them.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'; }
dll_folders=("$qt/bin" "$(scripts/windows-deps.sh --prefix)/bin")
find_dll() {
  local folder
  for folder in "${dll_folders[@]}"; do
    [ -d "$folder" ] || continue
    find "$folder" -maxdepth 1 -iname "$1" -print -quit
  done | head -n 1
}
declare -A seen=()
queue=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  while IFS= read -r dll; do
    key=${dll,,}
    [ -z "${seen[$key]:-}" ] || continue
    seen[$key]=1
    found=$(find_dll "$dll")
    [ -n "$found" ] || continue
    cp "$found" "$stage/"
    queue+=("$stage/$(basename "$found")")
  done < <(imports "$file")
done

zip=build/teishutsu-$version-windows.zip
# Every entry dated by the commit built, so the same sources give the same zip.
commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)
python3 - "$stage" "$zip" "$commit_time" <<'EOF'
import os, sys, time, zipfile
stage, out, stamp = sys.argv[1], sys.argv[2], int(sys.argv[3])
# DOS times start in 1980 and are local; the zip's are UTC.
date_time = time.gmtime(max(stamp, 315532800))[:6]
files = sorted(os.path.relpath(os.path.join(d, n), stage)
               for d, _, names in os.walk(stage) for n in names)
tmp = out + ".part"
with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for name in files:
        info = zipfile.ZipInfo(name, date_time)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(os.path.join(stage, name), "rb") as f:
            archive.writestr(info, f.read(), compresslevel=9)
os.replace(tmp, out)
EOF
echo "$PWD/$zip"
