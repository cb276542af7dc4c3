#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Run as root it installs
# whatever is missing; run as anyone else it prints the exact command to run instead.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev nlohmann-json3-dev
  libcairo2-dev libfreetype-dev libxcb1-dev libxcb-xtest0-dev fonts-dejavu-core xvfb xauth
  libcli11-dev python3-mido
  qtractor ardour jalv jackd2 x11-utils
  lv2-dev liblilv-dev lilv-utils sordi
  libmpfr-dev clang g++-aarch64-linux-gnu qemu-user
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing build dependencies. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# qtractor and ardour pull in jackd2, which otherwise stops to ask about real-time limits.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
