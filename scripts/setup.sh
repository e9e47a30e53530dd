#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Umbra need,
# and only those that are missing. Prints what it installs; silent otherwise.
#   scripts/setup.sh           what the build, the program and the tests need
#   scripts/setup.sh --peers   what the OpenGL peer renderer that `make bench` compares against needs
set -euo pipefail

case "${1:-}" in
  "") group=build ;;
  --peers) group=peers ;;
  *) echo "usage: scripts/setup.sh [--peers]" >&2; exit 2 ;;
esac

build_packages=(
  cmake ninja-build g++ pkg-config ccache llvm clang-format
  libsdl2-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libmeshoptimizer-dev libstb-dev zlib1g-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool x11-apps   # the desktop test: Xvfb, a window manager, key presses, screenshots (xwd)
  libclang-rt-dev   # clang's libFuzzer and sanitizer runtimes, for scripts/fuzz.sh
)
# OpenGL through EGL without a window system, on Mesa's software renderer.
peers_packages=(libegl-dev libopengl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev)
declare -n packages="${group}_packages"

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "setup: these packages are missing and I am not root: ${missing[*]}" >&2
    exit 1
  fi
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
