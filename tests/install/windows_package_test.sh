#!/usr/bin/env bash
# The Windows delivery zip (scripts/windows-package.sh), checked as a proctor
# uses it on an exam PC that has nothing else:
#   windows_package_test.sh ZIP SOURCE_DIR
# Unpacked into a staged kit and run in a Wine prefix of its own, made here,
# with no Qt or MinGW folder on any search path: jkp-check.exe judges the
# kit, jkp-pack.exe builds a submission file Info-ZIP's unzip opens, and
# teishutsu.exe shows its first screen under a private Xvfb with openbox,
# every DLL it loads being Windows' own or one from the kit folder.
set -euo pipefail
zip=$(realpath "$1")
source=$(cd "$2" && pwd)
scratch=$(mktemp -d)
pids=()
cleanup() {
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# What the zip holds, by the readers a proctor's tools are: no folder around
# the files, the read-me's Japanese name flagged as UTF-8.
unzip -tq "$zip" >/dev/null || fail "unzip -t"
7zz t "$zip" >/dev/null || fail "7-Zip's test"
grep -qx 'Path = はじめにお読みください.txt' <<<"$(7zz l -slt "$zip")" || fail "7-Zip reads the read-me's name otherwise"
python3 - "$zip" <<'EOF' || fail "the zip's entries"
import sys, zipfile
wanted = {"teishutsu.exe", "jkp-check.exe", "jkp-pack.exe", "jkp-survey.exe", "deflate-file.exe",
          "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "platforms/qwindows.dll",
          "translations/qtbase_ja.qm", "teishutsu.ini", "はじめにお読みください.txt"}
entries = zipfile.ZipFile(sys.argv[1]).infolist()
names = {e.filename for e in entries}
missing = wanted - names
for e in entries:
    if not e.filename.isascii() and not e.flag_bits & 0x800:
        sys.exit(f"{e.filename}: a Japanese name without the UTF-8 flag")
if missing:
    sys.exit(f"missing: {sorted(missing)}")
for name in sorted(names):
    if name.lower().endswith((".pdb", ".a", ".debug")) or "/" in name.rstrip("/") and \
            name.split("/")[0] not in ("platforms", "styles", "translations"):
        sys.exit(f"unexpected entry {name}")
EOF

# The kit as it comes from its distribution: no settings file of its own.
kit="$scratch/試験 キット"
bash "$source/scripts/stage-kit.sh" "$kit"
rm "$kit/teishutsu.ini"
unzip -q "$zip" -d "$kit"

readme="$kit/はじめにお読みください.txt"
[ -f "$readme" ] || fail "the read-me is not unpacked under its Japanese name"
iconv -f CP932 -t UTF-8 "$readme" >"$scratch/readme" || fail "the read-me is not Shift_JIS"
grep -q 'jkp-check.exe' "$scratch/readme" || fail "the read-me does not name jkp-check.exe"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "the read-me's lines do not end in CR LF"
grep -q $'^Password=\r$' "$kit/teishutsu.ini" || fail "the template holds a password"

# A fresh prefix, nothing on its DLL path but the program's own folder.
export WINEPREFIX=$scratch/prefix WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
export LC_ALL=ja_JP.UTF-8 TZ=Asia/Tokyo WINEDEBUG=-all
unset WINEPATH DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH
unset WINEDLLPATH
wine wineboot --init >/dev/null 2>&1 || fail "wineboot"
wineserver -w

windows_kit="Z:${kit//\//\\}"
cd "$kit"
# Without the settings file the check says where its template is.
mv "$kit/teishutsu.ini" "$scratch/teishutsu.ini"
set +e
wine jkp-check.exe "$windows_kit" >"$scratch/check" 2>&1
status=$?
set -e
grep -qF "エラー  $windows_kit\\teishutsu.ini: ありません。" "$scratch/check" &&
  grep -qF "(配布用 zip の teishutsu.ini)" "$scratch/check" && [ $status = 1 ] ||
  { cat "$scratch/check"; fail "jkp-check without the settings file: $status"; }
mv "$scratch/teishutsu.ini" "$kit/teishutsu.ini"

set +e
wine jkp-check.exe "$windows_kit" >"$scratch/check" 2>&1
status=$?
set -e
# A Windows program's text output ends its lines with CR LF.
sed -i 's/\r$//' "$scratch/check"
grep -qF "エラー  $windows_kit\\teishutsu.ini: パスワードがありません" "$scratch/check" && [ $status = 1 ] ||
  { cat "$scratch/check"; fail "jkp-check without a password: $status"; }

password='Pass word$1'
sed -i "s/^Password=/Password=$password/" "$kit/teishutsu.ini"
wine jkp-check.exe "$windows_kit" >"$scratch/check" 2>&1 || { cat "$scratch/check"; fail "jkp-check on the kit"; }
sed -i 's/\r$//' "$scratch/check"
grep -qF "OK      $windows_kit\\teishutsu.exe: あります" "$scratch/check" &&
  grep -qx '提出を止めるものはありません。' "$scratch/check" ||
  { cat "$scratch/check"; fail "jkp-check's findings"; }
grep -qF "$password" "$scratch/check" && fail "jkp-check printed the password"

name=$(wine jkp-pack.exe "$windows_kit" 12345 101 2>"$scratch/pack") ||
  { cat "$scratch/pack"; fail "jkp-pack"; }
name=${name%$'\r'}
unzip -tq -P "$password" "$kit/$name" >"$scratch/unzip" || { cat "$scratch/unzip"; fail "unzip -t $name"; }

described=$(wine teishutsu.exe --version 2>"$scratch/version") || { cat "$scratch/version"; fail "--version"; }
[[ ${described%$'\r'} =~ ^teishutsu\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "teishutsu.exe --version: $described"

# The first screen under a display of its own. Wine logs the DLLs it loads
# and the files the program looks for. The prefix's server and desktop were
# started without a display: a new one, which finds it.
wineserver -k 2>/dev/null || true
wineserver -w
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
DISPLAY=:$(cat "$scratch/display")
export DISPLAY
openbox >/dev/null 2>&1 &
pids+=($!)
WINEDEBUG=fixme-all,+loaddll,trace+file wine teishutsu.exe >"$scratch/program.out" 2>"$scratch/program.err" &
program=$!
pids+=("$program")
# Until its window is mapped or the program has ended; a deadline only so a
# hang fails instead of blocking the test command.
window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --class '^teishutsu\.exe$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
problems=$(grep -E 'err:module:|could not find the Qt platform plugin|could not load the Qt platform plugin' \
  "$scratch/program.err" || true)
[ -z "$problems" ] || fail "teishutsu.exe: $problems"
[ -n "$window" ] || { tail -n 20 "$scratch/program.err" >&2; fail "teishutsu.exe showed no window"; }
# Its registration screen, not a message box about what it could not load.
title=$(xdotool getwindowname "$window")
[[ $title == *提出用ファイル作成* ]] || fail "teishutsu.exe's window is titled $title"

# Every DLL that is not Wine's own came from the kit folder, the platform
# plugin from its platforms folder; Qt's catalogue is asked for in its
# translations folder, where the zip puts it.
python3 - "$scratch/program.err" "$windows_kit" <<'EOF' || fail "what teishutsu.exe loaded"
import re, sys
kit = sys.argv[2] + "\\"
# Wine's traces write a "\" twice and a character past ASCII as "\" and
# four hex digits (試 as \8a66).
def unescape(text):
    return re.sub(r"\\(\\|[0-9a-f]{4})",
                  lambda m: "\\" if m.group(1) == "\\" else chr(int(m.group(1), 16)), text)
trace = unescape(open(sys.argv[1], encoding="utf-8", errors="replace").read())
native = re.findall(r'trace:loaddll:\S+ Loaded L"([^"]*)" at \S+: native', trace)
if not any(path.lower().endswith("\\qt6core.dll") for path in native):
    sys.exit(f"Qt6Core.dll was not loaded: {native}")
stray = [path for path in native if not path.startswith(kit)]
if stray:
    sys.exit(f"DLLs from outside the kit: {stray}")
if kit + "platforms\\qwindows.dll" not in native:
    sys.exit(f"the platform plugin is not the kit's: {native}")
if kit + "translations\\qtbase_ja.qm" not in trace:
    sys.exit("the program does not look for Qt's catalogue in the kit's translations folder")
EOF

wineserver -k
wait "$program" 2>/dev/null || true
echo "ok: $zip"
