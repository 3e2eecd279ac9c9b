#!/usr/bin/env bash
# The Debian package of a build tree, checked as a proctor would use it:
#   deb_package_test.sh BUILD_DIR SOURCE_DIR
# CPack makes the .deb from BUILD_DIR; its dependencies must be run-time
# packages only; unpacked into a scratch root (dpkg -x: nothing is installed
# on this machine), its tools run from there and put the program into a
# staged kit, whose submission file Info-ZIP's unzip and Python's zipfile
# open.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/out/teishutsu_*.deb)

# Debian's own judge of a package. Every E: and W: tag fails; of the I:
# tags only these may stay:
#   binary-has-unneeded-section: CPack's strip leaves the compiler's .comment
#     note in the binaries; it costs a few hundred bytes and nothing else;
#   spare-manual-page: teishutsu(1) is the page of the program, which runs
#     from a kit's folder and so is in no folder of PATH;
#   hardening-no-fortify-functions and hardening-no-bindnow, only in a
#     debug build (the dev preset's): _FORTIFY_SOURCE needs optimisation, and
#     the debug builds are left as they are; the release build, which
#     scripts/package.sh packages, is hardened, and the test command judges
#     its package too.
if command -v lintian >/dev/null; then
  allowed='binary-has-unneeded-section|spare-manual-page'
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  case $build_type in
    Release | RelWithDebInfo | MinSizeRel) ;;
    *) allowed+='|hardening-no-fortify-functions|hardening-no-bindnow' ;;
  esac
  lintian --display-info --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1 || true
  if grep -E '^[EWIXO]: ' "$scratch/lintian" | grep -vE "^I: [^ ]+ ($allowed) " | grep -q .; then
    cat "$scratch/lintian" >&2
    fail "lintian"
  fi
  cat "$scratch/lintian"
else
  fail "lintian is not installed (scripts/install-deps.sh test)"
fi

# The documents Debian expects beside the commands.
contents=$(dpkg-deb -c "$deb")
for file in usr/share/doc/teishutsu/copyright usr/share/doc/teishutsu/changelog.gz \
            usr/share/man/man1/teishutsu.1.gz usr/share/man/man1/teishutsu-install-kit.1.gz \
            usr/share/man/man1/jkp-check.1.gz usr/share/man/man1/jkp-pack.1.gz \
            usr/share/man/man1/jkp-survey.1.gz; do
  grep -qE " \./$file\$" <<<"$contents" || fail "$file is not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for wanted in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n fonts-ipafont-gothic fonts-ipafont-mincho libjpeg62-turbo libutf8proc2; do
  grep -qE "(^|, )$wanted( |,|$)" <<<"$depends" || fail "$wanted is not a dependency"
done
# Nothing of the toolchain, the tests, the fuzzers or the benchmarks.
if grep -qiE "(^|, )(gcc|g\+\+|clang|cmake|ninja|build-essential|googletest|libgtest|libgmock|libbenchmark|libfuzzer|libdeflate|xvfb|[a-z0-9.+-]+-dev)( |,|$)" <<<"$depends"; then
  fail "a build or test package among the dependencies"
fi

root=$scratch/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin
version=$(dpkg-deb -f "$deb" Version)
[ "$(zcat "$root/usr/share/doc/teishutsu/changelog.gz" | head -n 1)" = "teishutsu ($version) unstable; urgency=medium" ] ||
  fail "the changelog does not begin with this version"
# The package has the release number; the commands add the commit they were
# built from, and the installer says the version of the program it installs.
described=$("$bin/jkp-pack" --version)
release_and_commit="^jkp-pack ${version//./\\.}( \\(g[0-9a-f]+(-dirty)?\\))?\$"
[[ $described =~ $release_and_commit ]] ||
  fail "jkp-pack --version: $described against the package's $version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/libexec/teishutsu/teishutsu" --version)" = \
  "teishutsu ${described#jkp-pack }" ] || fail "teishutsu --version"
[ "$("$bin/teishutsu-install-kit" --version)" = "teishutsu-install-kit ${described#jkp-pack }" ] ||
  fail "teishutsu-install-kit --version"
# Whole outputs first: grep -q ends early, and a writer cut off fails the pipe.
grep -q '^usage: jkp-check ' <<<"$("$bin/jkp-check" --help)" || fail "jkp-check --help"
grep -q '^usage: teishutsu-install-kit ' <<<"$("$bin/teishutsu-install-kit" --help)" ||
  fail "teishutsu-install-kit --help"
[ -x "$root/usr/libexec/teishutsu/teishutsu" ] || fail "no program in libexec"
for file in usr/share/teishutsu/teishutsu.ini usr/share/teishutsu/teishutsu.desktop \
            usr/share/icons/hicolor/scalable/apps/teishutsu.svg; do
  [ -f "$root/$file" ] || fail "$file is missing"
done
grep -q $'^Password=\r$' "$root/usr/share/teishutsu/teishutsu.ini" || fail "the template holds a password"

set +e
"$bin/teishutsu-install-kit" "$scratch/none" 2>"$scratch/err"
status=$?
set -e
[ $status -eq 1 ] && grep -q "キットのフォルダーではありません: $scratch/none" "$scratch/err" ||
  fail "install-kit on a missing folder: $status $(cat "$scratch/err")"

# A kit whose name needs quoting in the launcher.
kit="$scratch/試験 \$キット"
bash "$source/scripts/stage-kit.sh" "$kit"
rm "$kit/teishutsu.ini"
ln -s "$root/usr/libexec/teishutsu/teishutsu" "$kit/teishutsu"  # an earlier, linked attempt
"$bin/teishutsu-install-kit" "$kit" >/dev/null
[ -f "$kit/teishutsu" ] && [ ! -L "$kit/teishutsu" ] && [ -x "$kit/teishutsu" ] || fail "program not copied"
cmp -s "$kit/teishutsu" "$root/usr/libexec/teishutsu/teishutsu" || fail "program differs"
[ "$(stat -c %a "$kit/teishutsu.ini")" = 600 ] || fail "settings mode $(stat -c %a "$kit/teishutsu.ini")"
grep -qxF "Path=$kit/" "$kit/teishutsu.desktop" && grep -qxF 'Exec=sh -c "exec ./teishutsu"' "$kit/teishutsu.desktop" ||
  fail "launcher: $(grep -E '^(Exec|Path)=' "$kit/teishutsu.desktop")"

export XDG_RUNTIME_DIR=$scratch/run XDG_SESSION_ID=test
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
set +e
"$bin/jkp-check" "$kit" >"$scratch/check"
status=$?
set -e
[ $status -eq 1 ] && grep -q '^エラー  .*teishutsu.ini: パスワードがありません' "$scratch/check" ||
  { cat "$scratch/check"; fail "jkp-check without a password: $status"; }

password='Pass word$1'
sed -i "s/^Password=/Password=$password/" "$kit/teishutsu.ini"
grep -q "設定ファイルはそのままにしました" <<<"$("$bin/teishutsu-install-kit" "$kit")" ||
  fail "settings replaced"
grep -q "^Password=$password" "$kit/teishutsu.ini" || fail "the password was lost"
"$bin/jkp-check" "$kit" >"$scratch/check" || { cat "$scratch/check"; fail "jkp-check on the kit"; }
grep -qF "$password" "$scratch/check" && fail "jkp-check printed the password"

name=$("$bin/jkp-pack" "$kit" 12345 101)
unzip -tq -P "$password" "$kit/$name" >"$scratch/unzip" ||
  { cat "$scratch/unzip" >&2; fail "unzip -t $name"; }
# The names as the README tells a proctor to read them.
grep -qF '実技用\売上集計表.xlsx' <<<"$(python3 -m zipfile --metadata-encoding cp932 -l "$kit/$name")" ||
  fail "no Shift_JIS names in $name"
echo "ok: $deb"
