#!/usr/bin/env bash
# Starts umbra from the build folder. Without a display it runs the program on
# the headless host for a few seconds of virtual time instead, turning the
# scene with the arrow keys, and saves pictures of the run.
set -uo pipefail
cd "$(dirname "$0")/../build"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${UMBRA_HOST:-sdl}" != headless ]; then
  exec ./umbra
fi

echo "run: no display found (DISPLAY is not set); running umbra on the headless host instead."
out="$PWD/pictures"
mkdir -p "$out"
script="$out/demo.script"
cat > "$script" <<SCRIPT
wait 5
capture $out/start.png
key down VK_LEFT
wait 20
key up VK_LEFT
capture $out/turned-left.png
key down VK_UP
wait 8
key up VK_UP
capture $out/turned-up.png
close
SCRIPT
UMBRA_HOST=headless UMBRA_CLOCK=virtual:16.667 UMBRA_SCRIPT="$script" ./umbra
rc=$?
echo "run: umbra exited with $rc; pictures of the run are in $out:"
ls -1 "$out"/*.png 2>/dev/null || echo "run: (no pictures were saved)"
exit $rc
