#!/usr/bin/env bash
# cmake/Version.cmake as the build runs it: the commit of a checkout, anew
# after every commit without a re-configure, "-dirty" for a changed
# checkout, the release number alone for a source without its own .git, and
# the header left alone while its text stays the same.
#   version_header_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $1" >&2
  exit 1
}

header=$scratch/version.h
generate() {
  "$cmake" -DSOURCE_DIR="$1" -DPROJECT_VERSION=9.8.7 -DTEMPLATE="$source/cmake/version.h.in" \
    -DOUTPUT="$header" -P "$source/cmake/Version.cmake"
}
shown() {
  sed -n 's/^inline constexpr const char\* kVersion = "\(.*\)";$/\1/p' "$header"
}

checkout=$scratch/checkout
mkdir "$checkout"
git() { command git -C "$checkout" -c user.name=t -c user.email=t@example.org "$@"; }
git init -q
echo one >"$checkout/file"
git add file
git commit -qm one

generate "$checkout"
[ "$(shown)" = "9.8.7 (g$(git rev-parse --short HEAD))" ] || fail "a checkout: $(shown)"
grep -q '^inline constexpr const char\* kReleaseVersion = "9.8.7";$' "$header" ||
  fail "the release number"

# Unchanged, the header keeps its time stamp and nothing that includes it
# is rebuilt.
touch -d '2000-01-01 00:00:00' "$header"
before=$(stat -c %Y "$header")
generate "$checkout"
[ "$(stat -c %Y "$header")" = "$before" ] || fail "an unchanged version rewrote the header"

echo two >"$checkout/file"
generate "$checkout"
[ "$(shown)" = "9.8.7 (g$(git rev-parse --short HEAD)-dirty)" ] || fail "a changed checkout: $(shown)"

git commit -qam two
generate "$checkout"
[ "$(shown)" = "9.8.7 (g$(git rev-parse --short HEAD))" ] || fail "after a commit: $(shown)"

# A tag does not replace the commit: the release number is project()'s.
git tag -a -m release v1.0
generate "$checkout"
[ "$(shown)" = "9.8.7 (g$(git rev-parse --short HEAD))" ] || fail "a tagged commit: $(shown)"

# A source tarball, also one unpacked inside another repository.
mkdir "$checkout/unpacked"
generate "$checkout/unpacked"
[ "$(shown)" = "9.8.7" ] || fail "a source without .git: $(shown)"

echo "version header: ok"
