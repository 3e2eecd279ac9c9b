#!/usr/bin/env bash
# Qt for the Windows build, cross-built with MinGW from Debian's own qt6-base
# source (the Qt the Linux build uses) into a cache outside the work tree, so
# a fresh clone (CI) reuses what an earlier run built:
#   scripts/windows-qt.sh            builds the cache when it is missing
#   scripts/windows-qt.sh --prefix   prints the cache's folder, builds nothing
# The cache's name holds the versions of the Qt source, of its Japanese
# catalogue and of the compiler (and a digest of this script and of the
# toolchain file): anything that changes the bytes gives a new folder. Its
# stamp file is written last, so a build that was cut short is never taken for
# a finished one.
#
# Only what the program uses is built: Core, Gui, Widgets and Test (the
# screen tests), the Windows platform plugin and the offscreen one (screen
# tests without a display, under Wine). Qt's tools are not built: the Linux
# ones from qt6-base-dev-tools generate the code (QT_HOST_PATH), as they must
# be of the same version.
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
    echo "usage: scripts/windows-qt.sh [--prefix]" >&2
    exit 2
    ;;
esac

if [ "$mode" = build ]; then scripts/install-deps.sh build run windows; fi

qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
translations_version=$(dpkg-query -W -f='${Version}' qt6-translations-l10n)
recipe=$(cat scripts/windows-qt.sh cmake/mingw-w64.cmake | sha256sum | cut -c1-12)
key="qt-${qt_version}_l10n-${translations_version}"
mingw_cache windows-qt "$key" "$recipe" build-qt-XXXXXX "$mode"
jobs=${TEISHUTSU_JOBS:-$(nproc)}

debian_source "$work/apt" "$work" "qt6-base=$qt_version"
qt_src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)

# Steps that print a lot go to a log, shown when they fail.
quiet() {
  local log=$work/$1.log
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "windows-qt: failed; the whole log was $log" >&2
    trap - EXIT
    exit 1
  fi
}

# The modules and features the program does not use are off (the widgets
# and classes below appear nowhere in controls/, screens/ or app/); what is left
# comes from Qt's own copies of its third-party code (none of them is built
# for MinGW in Debian). Two are forced by this Qt: Debian's source has no
# wintab.h (tablet events), and the Windows platform plugin does not compile
# without OpenGL. Direct2D stays on as a feature because Gui builds its
# DirectWrite font database only with it (the Direct2D platform plugin, 1.1,
# is off). FreeType is only for the offscreen plugin, which draws with it
# from the font files in QT_QPA_FONTDIR.
features=(
  -DFEATURE_tabletevent=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_dbus=OFF -DFEATURE_network=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF
  -DFEATURE_testlib=ON
  -DFEATURE_vulkan=OFF -DFEATURE_direct2d1_1=OFF
  -DFEATURE_imageformatplugin=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
  -DFEATURE_pdf=OFF -DFEATURE_sessionmanager=OFF -DFEATURE_movie=OFF -DFEATURE_systemtrayicon=OFF
  -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF -DFEATURE_undoview=OFF
  -DFEATURE_gestures=OFF -DFEATURE_scroller=OFF
  -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF -DFEATURE_mdiarea=OFF
  -DFEATURE_dockwidget=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF
  -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_filedialog=OFF -DFEATURE_wizard=OFF
  -DFEATURE_toolbox=OFF -DFEATURE_lcdnumber=OFF -DFEATURE_splashscreen=OFF
  -DFEATURE_keysequenceedit=OFF -DFEATURE_dial=OFF -DFEATURE_fontcombobox=OFF
  -DFEATURE_textbrowser=OFF
  -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF
  -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
)
quiet configure cmake -S "$qt_src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
  -DTEISHUTSU_MINGW_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DQT_BUILD_MANUAL_TESTS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF \
  "${features[@]}" -Wno-dev
quiet build cmake --build "$work/build" -j"$jobs"
quiet install cmake --install "$work/build" --strip

# What a Qt DLL needs beside it from the compiler: its C++ and thread
# run-times. Programs of the project link these in; Qt's DLLs do not.
for dll in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
  found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
  if [ ! -f "$found" ]; then
    echo "windows-qt: the compiler has no $dll" >&2
    exit 1
  fi
  # Debian ships them with their symbols: ten times the size.
  x86_64-w64-mingw32-strip --strip-unneeded -o "$prefix/bin/$dll" "$found"
done

# Qt's own Japanese texts (context menus, standard buttons): data, the same
# file as the Linux build's.
mkdir -p "$prefix/translations"
cp /usr/share/qt6/translations/qtbase_ja.qm "$prefix/translations/"

{
  echo "qt6-base $qt_version"
  echo "qt6-translations-l10n $translations_version"
  echo "g++-mingw-w64-x86-64-posix $compiler_version"
  echo "mingw-w64-x86-64-dev $runtime_version"
} >"$stamp"
echo "windows-qt: done"
