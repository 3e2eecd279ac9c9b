#!/usr/bin/env bash
# The README's test command: installs what is missing, builds every preset
# the tests need and runs every test. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export LC_ALL=ja_JP.UTF-8 TZ=Asia/Tokyo
jobs=$(nproc)

echo "== formatting (clang-format, the repository's .clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# The core builds and tests without Qt on the include path, and links none.
scripts/build.sh asan
linked=$(ldd build/asan/tests/* build/asan/tools/* 2>/dev/null || true)
if grep -q libQt6 <<<"$linked"; then
  echo "test: a core program links Qt" >&2
  exit 1
fi
scripts/build.sh dev

# Screen tests run offscreen; the few that need a real X server get Xvfb.
echo "== core tests under AddressSanitizer and UBSan"
ctest --test-dir build/asan --output-on-failure -j "$jobs"
echo "== all tests"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build/dev --output-on-failure -j "$jobs"

# The Windows build of what is ported so far, its tests run under Wine; its
# deflate-file must give the bytes of the dev build's, built above.
echo "== Windows build, tests under Wine"
scripts/build.sh windows
ctest --test-dir build/windows --output-on-failure -j "$jobs"

# The same with Qt, cross-built from Debian's source when its cache is
# missing (on a fresh machine the longest step: 10 to 15 minutes on 2
# cores); its own tests only, the core's ran above.
echo "== Windows build with Qt, the controls' and screens' tests under Wine"
scripts/build.sh windows-qt
ctest --test-dir build/windows-qt --output-on-failure -j "$jobs" -L qt

# The zip proctors copy into a kit, unpacked into a Wine prefix of its own
# with nothing else on its paths.
echo "== the Windows delivery zip in a fresh Wine prefix"
windows_zip=$(scripts/windows-package.sh | tail -n 1)
bash tests/install/windows_package_test.sh "$windows_zip" .

# The package exam PCs get is the release build's, hardened: lintian judges
# that one too (the dev build's package is judged by ctest above).
echo "== the release build's Debian package"
scripts/build.sh release
bash tests/install/deb_package_test.sh build/release .

echo "== fuzz targets, a short bounded run each"
scripts/fuzz.sh 20
