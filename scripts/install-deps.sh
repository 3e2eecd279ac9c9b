#!/usr/bin/env bash
# Installs the Debian packages the project needs, one list per purpose:
#   scripts/install-deps.sh [build] [run] [test] [fuzz] [bench] [windows]
# Without arguments every list (what the test command and CI need). Only
# missing packages are fetched, so a second run costs a dpkg query.
set -euo pipefail

# Compiling the program and the tools: the toolchain and the development
# packages of the run-time libraries, nothing else.
build=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev zlib1g-dev libdeflate-dev
  libxcb1-dev libxcb-icccm4-dev libxcb-ewmh-dev libx11-dev libx11-xcb-dev
  libfontconfig-dev libutf8proc-dev
)
# Running the program on an exam PC (the .deb depends on these too): the X11
# platform plugin, the Japanese fonts the screens are drawn with and Qt's own
# Japanese texts (context menus, standard dialogs).
run=(
  qt6-qpa-plugins
  fonts-ipafont-gothic fonts-ipafont-mincho
  qt6-translations-l10n
)
# The tests, their independent readers and real peers (Wine's private-profile
# functions judge the INI reader; the office suite the office check must see;
# a Wayland compositor with XWayland, and Qt's Wayland platform, which Qt
# would take there on its own; the accessibility bus and its Python bindings,
# through which a screen reader reads the screens; Debian's package judge; two
# desktop launchers, GLib's gio and dex, for the kit's launcher), the
# USB-stick file systems through the drivers Linux mounts them with (exFAT,
# NTFS; losetup is in mount), and the checks the test command runs on the
# sources.
test=(
  googletest libgtest-dev libgmock-dev
  unzip 7zip python3
  xvfb xauth openbox xdotool x11-apps x11-utils imagemagick
  pcmanfm thunar dbus-daemon
  locales
  clang-format clang-tidy cppcheck
  wine64 gcc-mingw-w64-x86-64
  libreoffice-calc libreoffice-writer libreoffice-impress
  weston xwayland qt6-wayland
  lintian dex libglib2.0-bin
  exfatprogs exfat-fuse ntfs-3g fuse3 mount
  at-spi2-core python3-pyatspi
)
# The libFuzzer targets.
fuzz=(
  clang libfuzzer-14-dev libclang-rt-14-dev
)
# The benchmarks, the tools they compare against, and the profilers
# (perf for where the time goes, valgrind for allocations and instructions;
# taskset, in util-linux, pins a run to a few processors).
bench=(
  libbenchmark-dev libdeflate-dev zip time 7zip python3 imagemagick strace
  linux-perf valgrind util-linux
)

# The Windows build from this machine (scripts/windows-deps.sh): MinGW-w64
# with posix threads (std::thread), Wine to run its programs and tests, the
# one library Debian ships built for MinGW, and what fetching and building
# Debian's source packages of the others takes.
windows=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev
  wine wine64
  dpkg-dev cmake ninja-build make pkg-config
)

purposes=("$@")
if ((${#purposes[@]} == 0)); then purposes=(build run test fuzz bench windows); fi

packages=()
for purpose in "${purposes[@]}"; do
  case $purpose in
    build) packages+=("${build[@]}") ;;
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    *)
      echo "install-deps: unknown purpose '$purpose' (build, run, test, fuzz, bench, windows)" >&2
      exit 2
      ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The sort of file lists follows the user's locale; tests pin ja_JP.UTF-8.
if [[ " ${purposes[*]} " == *" test "* ]] && ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  if ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ja_JP.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
