#!/usr/bin/env bash
# Runs a Windows program under Wine with a window system of its own: a
# private Xvfb with openbox, and a Wine prefix kept for programs that make
# windows. Used as the emulator of the tests that need windows of other
# programs:   wine_on_own_display.sh WINE PROGRAM [ARGUMENTS...]
# WINEPREFIX names the build's prefix; the window prefix is made beside it as
# a copy. A prefix's desktop takes the window system of the first program
# that opens it, so programs without a display (the other tests) and programs
# with one never share a prefix, and the window prefix serves one program at
# a time: its wineserver is ended before the display goes away.
set -euo pipefail
wine=$1
shift
template=${WINEPREFIX:?the build\'s Wine prefix}
prefix=$template-windows

exec 9>"$template-windows.lock"
flock 9
if [[ ! -e $prefix/system.reg ]]; then
  rm -rf "$prefix" "$prefix.new"
  cp -a "$template" "$prefix.new"
  mv "$prefix.new" "$prefix"
fi
export WINEPREFIX=$prefix

scratch=$(mktemp -d)
xvfb_pid=""
openbox_pid=""
# Every step whatever the one before gave (errexit holds here too): openbox
# may have ended already (it does, now and then, under load), and the
# failed kill then ended this before the server's kill: the server kept the
# test's output open, so the test never ended, and the window prefix's lock,
# so no later test began.
finish() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [[ -n $openbox_pid ]]; then kill "$openbox_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT

# Xvfb picks a free display and says its number once it accepts clients.
# Neither it nor openbox holds the prefix's lock: one left behind by a
# stopped run would keep every later test waiting.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null 9>&- &
xvfb_pid=$!
read -r -t 30 number <"$scratch/display" || {
  echo "wine_on_own_display: Xvfb did not start" >&2
  exit 1
}
export DISPLAY=:$number
unset WAYLAND_DISPLAY

openbox --sm-disable >/dev/null 2>&1 9>&- &
openbox_pid=$!
# openbox is up once it names itself on the root window.
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$openbox_pid" 2>/dev/null || break
  sleep 0.1
done

status=0
"$wine" "$@" || status=$?
exit "$status"
