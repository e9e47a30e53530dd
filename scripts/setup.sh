#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Umbra need,
# and only those that are missing. Prints what it installs; silent otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache llvm clang-format
  libsdl2-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libmeshoptimizer-dev libstb-dev zlib1g-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  libclang-rt-dev   # clang's libFuzzer and sanitizer runtimes, for scripts/fuzz.sh
)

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
