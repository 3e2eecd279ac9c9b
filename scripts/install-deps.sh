#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Only missing packages are fetched, so a second run costs a dpkg query.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libjpeg62-turbo-dev zlib1g-dev
  libxcb1-dev libxcb-icccm4-dev libxcb-ewmh-dev libx11-dev libx11-xcb-dev
  # run: Qt's own Japanese texts (context menus, standard dialogs)
  qt6-translations-l10n
  # tests and their independent readers
  googletest libgtest-dev libgmock-dev
  unzip 7zip python3
  xvfb xauth openbox xdotool x11-apps x11-utils imagemagick
  fonts-ipafont-gothic fonts-ipafont-mincho locales
  # the office check against the real suite; a Wayland compositor with XWayland
  libreoffice-calc libreoffice-writer libreoffice-impress weston xwayland
  # fuzzing and analysis
  clang libfuzzer-14-dev libclang-rt-14-dev clang-format clang-tidy cppcheck
  # benchmark anchors
  libbenchmark-dev libdeflate-dev zip time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The sort of file lists follows the user's locale; tests pin ja_JP.UTF-8.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  if ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ja_JP.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
