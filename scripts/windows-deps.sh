#!/usr/bin/env bash
# The libraries of the Windows build that Debian does not ship built for
# MinGW, cross-built from Debian's own sources into a cache outside the work
# tree, so a fresh clone (CI) reuses them:
#   scripts/windows-deps.sh            builds the cache when it is missing
#   scripts/windows-deps.sh --prefix   prints the cache's folder, builds nothing
# The cache's name holds the versions of the sources and of the compiler (and
# a digest of this script): anything that changes the libraries' bytes gives
# a new folder. Its stamp file is written last, so a build that was cut short
# is never taken for a finished one.
#
# libdeflate and libjpeg-turbo come at the versions the Linux build uses (the
# source versions of the installed -dev packages), through `apt-get source`
# with a private source list and state: the system's apt configuration is
# read, never changed. GoogleTest comes from /usr/src/googletest.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
source scripts/debian-source.sh
source scripts/mingw-cache.sh

mode=build
case ${1:-} in
  "") ;;
  --prefix) mode=prefix ;;
  *)
    echo "usage: scripts/windows-deps.sh [--prefix]" >&2
    exit 2
    ;;
esac

if [ "$mode" = build ]; then scripts/install-deps.sh build windows; fi

source_version() { dpkg-query -W -f='${source:Version}' "$1"; }
deflate_version=$(source_version libdeflate-dev)
jpeg_version=$(source_version libjpeg62-turbo-dev)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
recipe=$(cat scripts/windows-deps.sh cmake/mingw-w64.cmake | sha256sum | cut -c1-12)
key="deflate-${deflate_version}_jpeg-${jpeg_version}_gtest-${gtest_version}"
mingw_cache windows-deps "$key" "$recipe" build-XXXXXX "$mode"
jobs=${TEISHUTSU_JOBS:-6}

# --- Debian's sources, through a private apt state -------------------------
debian_source "$work/apt" "$work" "libdeflate=$deflate_version" "libjpeg-turbo=$jpeg_version"

toolchain=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake"
  -DTEISHUTSU_MINGW_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix")

# --- libdeflate: its own Makefile, the static library only ------------------
deflate_src=$(find "$work" -maxdepth 1 -type d -name 'libdeflate-*' | head -n1)
make -C "$deflate_src" -s -j"$jobs" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
  CFLAGS="-O2" libdeflatestatic.lib
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
cp "$deflate_src/libdeflate.h" "$prefix/include/"
cp "$deflate_src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
deflate_upstream=${deflate_version#*:}
cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<EOF
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: ${deflate_upstream%%-*}
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
EOF

# --- libjpeg-turbo: static, the libjpeg 6.2 interface Debian ships ---------
# Without the assembler kernels: the program decodes a few small pictures.
jpeg_src=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
cmake -S "$jpeg_src" -B "$work/jpeg-build" "${toolchain[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -Wno-dev >/dev/null
cmake --build "$work/jpeg-build" -j"$jobs" >/dev/null
cmake --install "$work/jpeg-build" >/dev/null

# --- GoogleTest and GoogleMock ---------------------------------------------
cmake -S /usr/src/googletest -B "$work/gtest-build" "${toolchain[@]}" \
  -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >/dev/null
cmake --build "$work/gtest-build" -j"$jobs" >/dev/null
cmake --install "$work/gtest-build" >/dev/null

{
  echo "libdeflate $deflate_version"
  echo "libjpeg-turbo $jpeg_version"
  echo "googletest $gtest_version"
  echo "g++-mingw-w64-x86-64-posix $compiler_version"
  echo "mingw-w64-x86-64-dev $runtime_version"
} >"$stamp"
echo "windows-deps: done"
