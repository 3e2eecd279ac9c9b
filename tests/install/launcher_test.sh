#!/usr/bin/env bash
# The launcher teishutsu-install-kit writes, started as a desktop would start
# it: by GLib's launcher (gio launch, as the file managers do) and by dex, on
# kits whose paths hold the characters a desktop entry treats specially.
#   launcher_test.sh BUILD_DIR SOURCE_DIR
# The installed layout is laid out from the build tree, with a stand-in in
# place of the program that records where and how it was started, so no
# display is needed. Also checked here: the settings file the installer
# touches is owner-only, and the README's one line that sets the password
# works on the template's CR LF lines.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
for tool in gio dex; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh test)"
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

root=$scratch/root
mkdir -p "$root/bin" "$root/libexec/teishutsu" "$root/share/teishutsu"
install -m 0755 "$build/packaging/teishutsu-install-kit" "$root/bin/"
cp "$build/packaging/teishutsu.ini" "$root/share/teishutsu/"
cp "$source/packaging/teishutsu.desktop.in" "$root/share/teishutsu/teishutsu.desktop"
cat >"$root/libexec/teishutsu/teishutsu" <<'STANDIN'
#!/bin/sh
{ printf '%s\n' "$0"; pwd -P; } >"$TEISHUTSU_LAUNCH_RECORD.tmp"
mv "$TEISHUTSU_LAUNCH_RECORD.tmp" "$TEISHUTSU_LAUNCH_RECORD"
STANDIN
chmod 0755 "$root/libexec/teishutsu/teishutsu"
install_kit=$root/bin/teishutsu-install-kit

# Both launchers return once the program is spawned; the stand-in's record
# appears when it has run. The wait is a deadline for a launch that never
# comes, not a measure of anything.
launch() {  # launch TOOL DESKTOP_FILE KIT
  local tool=$1 entry=$2 kit=$3 record=$scratch/record
  rm -f "$record"
  TEISHUTSU_LAUNCH_RECORD=$record "$tool" "${@:4}" "$entry" >"$scratch/launch.out" 2>&1 ||
    fail "$tool on $kit: $(cat "$scratch/launch.out")"
  for _ in $(seq 600); do
    [ -f "$record" ] && break
    sleep 0.1
  done
  [ -f "$record" ] || fail "$tool did not start the program in $kit: $(cat "$scratch/launch.out")"
  [ "$(sed -n 2p "$record")" = "$(cd "$kit" && pwd -P)" ] ||
    fail "$tool started the program in $(sed -n 2p "$record"), not in $kit"
  [ "$(sed -n 1p "$record")" = ./teishutsu ] ||
    fail "$tool started $(sed -n 1p "$record"), not the kit's own program"
}

names=(
  'plain'
  'kit100%'
  '50%off %f %u %%'
  'two  spaces and a trailing one '
  'say "hello"'
  'dollar $HOME ${x}'
  'back`tick`'
  'back\slash\and\\double'
  "single 'quote'"
  '試験 キット=#;[x]'
)
for name in "${names[@]}"; do
  kit=$scratch/kits/$name
  mkdir -p "$kit/system"
  "$install_kit" "$kit" >"$scratch/install.out" 2>&1 || fail "install-kit on $name: $(cat "$scratch/install.out")"
  grep -q '^Exec=' "$kit/teishutsu.desktop" || fail "no launcher for $name"
  # GLib reads the desktop-entry escapes in Path and dex none, so a
  # "\" before s, n, t, r or "\" reads right only in GLib, and says so.
  tools=(gio dex)
  if [[ $kit == *'\'[sntr'\']* ]]; then
    tools=(gio)
    grep -q 'dex では起動しません' "$scratch/install.out" || fail "no word that dex cannot start $name"
  fi
  for tool in "${tools[@]}"; do
    args=()
    [ "$tool" = gio ] && args=(launch)
    launch "$tool" "$kit/teishutsu.desktop" "$kit" "${args[@]}"
    # The README says to copy the launcher onto the examinee's desktop.
    mkdir -p "$scratch/desktop"
    cp "$kit/teishutsu.desktop" "$scratch/desktop/"
    launch "$tool" "$scratch/desktop/teishutsu.desktop" "$kit" "${args[@]}"
  done
done

# The settings file: new, or kept with its password, it ends owner-only.
kit=$scratch/kits/plain
[ "$(stat -c %a "$kit/teishutsu.ini")" = 600 ] || fail "new settings file is $(stat -c %a "$kit/teishutsu.ini")"
# The one line the README gives, taken from it, on the template's CR LF.
line=$(grep -m 1 -E "^ +sed -i 's/\^Password=" "$source/README.md") || fail "no password line in README.md"
line=${line//PASSWORD/Ab12cd}
(cd "$kit/.." && eval "${line//KIT\//plain/}") || fail "the README's password line failed: $line"
grep -q $'^Password=Ab12cd\r$' "$kit/teishutsu.ini" || fail "the password line did not set the password"
[ "$(grep -c $'\r$' "$kit/teishutsu.ini")" = "$(wc -l <"$kit/teishutsu.ini")" ] ||
  fail "the password line broke the CR LF line ends"
[ "$(stat -c %a "$kit/teishutsu.ini")" = 600 ] || fail "sed -i changed the settings file's mode"
chmod 0644 "$kit/teishutsu.ini"
"$install_kit" "$kit" >/dev/null
[ "$(stat -c %a "$kit/teishutsu.ini")" = 600 ] || fail "kept settings file left at $(stat -c %a "$kit/teishutsu.ini")"
grep -q $'^Password=Ab12cd\r$' "$kit/teishutsu.ini" || fail "the kept settings file lost its password"
# A settings file that is a link is left alone, and so is the file it leads to.
echo 'Password=x' >"$scratch/elsewhere.ini"
chmod 0644 "$scratch/elsewhere.ini"
rm "$kit/teishutsu.ini"
ln -s "$scratch/elsewhere.ini" "$kit/teishutsu.ini"
grep -q 'リンクなのでそのままにしました' <<<"$("$install_kit" "$kit")" || fail "a linked settings file was not named"
[ "$(stat -c %a "$scratch/elsewhere.ini")" = 644 ] || fail "the installer changed a file outside the kit"
echo "ok"
