#!/usr/bin/env bash
# scripts/stage-kit.sh replaces only what it staged itself: a folder with
# contents that is not one of its stagings (a real kit above all, with an
# examinee's answers) is refused and left exactly as it was.
#   stage_kit_test.sh SOURCE_DIR
# The script runs from a copy of the source tree's scripts/ and kit/, so the
# run command's own folder, build/demo-kit, can be tried without touching
# the real one.
set -euo pipefail
source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'chmod -R u+rwx "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$scratch/tree
mkdir -p "$tree/scripts"
cp "$source/scripts/stage-kit.sh" "$tree/scripts/"
cp -r "$source/kit" "$tree/kit"
stage() { bash "$tree/scripts/stage-kit.sh" "$@" >"$scratch/out" 2>&1; }
snapshot() {
  if [ -d "$1" ]; then
    (cd "$1" && find . -printf '%p %y %s %m\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort)
  else
    cat "$1"
  fi
}

# Folders that must stay as they are: exit 1, nothing changed.
make_real_kit() {
  mkdir -p "$1/system" "$1/実技用"
  printf '[一般]\r\n' >"$1/system/system.ini"
  echo answer >"$1/実技用/売上集計表.xlsx"
  echo archive >"$1/12345_101.jkp"
}
make_other_folder() { mkdir -p "$1"; echo keep >"$1/keep.txt"; }
make_file() { echo keep >"$1"; }
make_link_to_staging() {
  bash "$tree/scripts/stage-kit.sh" "$scratch/linked-staging" >/dev/null
  ln -s "$scratch/linked-staging" "$1"
}
make_unreadable() { make_other_folder "$1"; }
refused=(make_real_kit make_other_folder make_file make_link_to_staging)
# Root reads any folder, so an unreadable one is unreadable only to others.
[ "$(id -u)" -ne 0 ] && refused+=(make_unreadable)
for make in "${refused[@]}"; do
  target=$scratch/$make
  $make "$target"
  before=$(snapshot "$target")
  [ "$make" = make_unreadable ] && chmod 0300 "$target"
  set +e
  stage "$target"
  status=$?
  set -e
  chmod u+r "$target" 2>/dev/null || true
  [ $status -eq 1 ] || fail "$make: exit $status, not 1: $(cat "$scratch/out")"
  after=$(snapshot "$target")
  [ "$before" = "$after" ] || fail "$make: the folder changed"
done
[ "$(cat "$scratch/make_real_kit/実技用/売上集計表.xlsx")" = answer ] || fail "the answer is gone"

# Folders it may fill or replace: a new one, an empty one, an earlier
# staging (also one an exam was then run on), the run command's own folder
# without a mark (stagings of earlier versions had none).
stage "$scratch/new/kit" || fail "new folder: $(cat "$scratch/out")"
mkdir "$scratch/empty"
stage "$scratch/empty" || fail "empty folder: $(cat "$scratch/out")"
echo leftover >"$scratch/new/kit/実技用/leftover.txt"
stage "$scratch/new/kit" || fail "earlier staging: $(cat "$scratch/out")"
[ ! -e "$scratch/new/kit/実技用/leftover.txt" ] || fail "an earlier staging was not replaced"
mkdir -p "$tree/build/demo-kit/system"
echo old >"$tree/build/demo-kit/system/system.ini"
stage "$tree/build/demo-kit" || fail "the run command's folder: $(cat "$scratch/out")"
for kit in "$scratch/new/kit" "$scratch/empty" "$tree/build/demo-kit"; do
  [ -f "$kit/system/system.ini" ] && [ -d "$kit/実技用" ] || fail "$kit holds no kit"
  [ "$(cat "$kit/system/system.ini")" != old ] || fail "$kit still holds the old kit"
done
echo ok
