#!/usr/bin/env bash
# Runs a program on a private X server (Xvfb) and saves a PNG of the screen:
#
#   scripts/screenshot.sh [options] OUTPUT.png -- COMMAND [ARGS...]
#
#   --wm            run the openbox window manager first
#   --wait SECONDS  time the program gets before the picture is taken (3)
#   --size WxH      size of the virtual screen (1280x1024)
#   --around PIXELS crop to the program's window plus this margin, so the
#                   rounded corners show against the background
#   --keys KEYS     xdotool key names sent after the wait (e.g. "Tab Tab")
#
# The program gets QT_QPA_PLATFORM=xcb and the Japanese locale; it is ended
# after the picture. Examples:
#   scripts/screenshot.sh --around 24 shot.png -- build/dev/screens/screen-sample
#   scripts/screenshot.sh --wm --wait 5 run.png -- build/demo-kit/teishutsu
set -euo pipefail

wm=0
wait_seconds=3
size=1280x1024
around=""
keys=""
while (($#)); do
  case $1 in
    --wm) wm=1; shift ;;
    --wait) wait_seconds=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --around) around=$2; shift 2 ;;
    --keys) keys=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "screenshot: unknown option $1" >&2; exit 2 ;;
    *) output=$1; shift ;;
  esac
done
if [ -z "${output:-}" ] || (($# == 0)); then
  echo "usage: scripts/screenshot.sh [--wm] [--wait S] [--size WxH] [--around PX] [--keys K] OUTPUT.png -- COMMAND [ARGS...]" >&2
  exit 2
fi
for tool in Xvfb import xdotool convert; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the given descriptor.
# -retro: the root window keeps X's grey weave, so that what the program does
# not paint (the cut corners of a rounded window) stands out.
Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -retro 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

if ((wm)); then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
fi

LC_ALL=${SCREENSHOT_LOCALE:-ja_JP.UTF-8} QT_QPA_PLATFORM=xcb "$@" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
sleep "$wait_seconds"
if ! kill -0 "$program" 2>/dev/null; then
  echo "screenshot: the program ended before the picture; its output:" >&2
  cat "$work/program.log" >&2
  exit 1
fi
if [ -n "$keys" ]; then
  # shellcheck disable=SC2086
  xdotool key --delay 100 $keys
  sleep 0.5
fi

crop=()
if [ -n "$around" ]; then
  # The program's largest visible window.
  best=""
  best_area=0
  for window in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null || true); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if ((WIDTH * HEIGHT > best_area)); then
      best_area=$((WIDTH * HEIGHT))
      left=$((X > around ? X - around : 0))
      top=$((Y > around ? Y - around : 0))
      best="$((WIDTH + 2 * around))x$((HEIGHT + 2 * around))+${left}+${top}"
    fi
  done
  if [ -n "$best" ]; then crop=(-crop "$best" +repage); fi
fi

import -window root "$work/screen.png"
convert "$work/screen.png" "${crop[@]}" "$output"
echo "screenshot: saved $output"
