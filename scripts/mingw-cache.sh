# shellcheck shell=bash
# The cache folders of what the Windows build cross-builds (scripts/windows-deps.sh,
# scripts/windows-qt.sh), sourced by both:
#   mingw_cache NAME KEY RECIPE WORK_TEMPLATE MODE
# NAME names the script in its messages and its lock; KEY the versions of
# what is built, to which the compiler's and the C run-time's versions and
# RECIPE (a digest of what decides the bytes) are added. Sets prefix, stamp,
# compiler_version and runtime_version (for the stamp's contents). With MODE prefix it prints the folder and ends the
# script, and so it does when the folder's stamp is there, before and after
# taking the script's lock: two builds at once (CI and a developer) would
# build into the same folder. Otherwise it holds the lock, empties the
# folder and makes the work folder $work from WORK_TEMPLATE, removed when
# the script ends.
mingw_cache() {
  local name=$1 key=$2 recipe=$3 template=$4 mode=$5
  local cache_root
  compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
  runtime_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
  key+="_gcc-${compiler_version}_crt-${runtime_version}_${recipe}"
  key=${key//[^A-Za-z0-9._+-]/-}

  cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/teishutsu
  prefix=$cache_root/mingw-$key
  stamp=$prefix/.complete

  if [ "$mode" = prefix ]; then
    echo "$prefix"
    exit 0
  fi
  if [ -f "$stamp" ]; then
    echo "$name: cached in $prefix"
    exit 0
  fi
  mkdir -p "$cache_root"
  # Each script a lock of its own, so the quick libraries never wait for Qt.
  exec 9>"$cache_root/.lock-$name"
  flock 9
  if [ -f "$stamp" ]; then
    echo "$name: cached in $prefix"
    exit 0
  fi

  echo "$name: building into $prefix"
  work=$(mktemp -d "$cache_root/$template")
  # shellcheck disable=SC2064  # the folder is known now
  trap "rm -rf '$work'" EXIT
  rm -rf "$prefix"
  mkdir -p "$prefix"
}
