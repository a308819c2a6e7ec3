#!/usr/bin/env bash
# Installs every package the build and the tests need. Quick when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  locales
  libboost-dev
  zlib1g-dev libzip-dev libzip4 libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev
  libcairo2-dev libpolyclipping-dev
  libpango1.0-dev fonts-dejavu-core fonts-liberation2
  libx11-dev libxtst-dev libxfixes-dev xvfb
  xauth
  binutils
  gdb  # the test main prints the threads of a hung test with it
  ruby-dev libssl-dev libyaml-dev libffi-dev
  clang-16 libclang-rt-16-dev lld-16
  sox
  lame twolame mpg123
  midicsv
  libcurl4-openssl-dev netbase
  libgdk-pixbuf-2.0-dev
  libasound2-dev libjack-jackd2-dev jackd2
  libhidapi-dev
  uuid-dev
  libopencv-dev opencv-data
  libsdl2-2.0-0 libxwiimote2
  libvlc-dev vlc-plugin-base libavformat-dev
  ffmpeg
)

# Tests run with a locale whose decimal separator is a comma.
ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  [ "$(id -u)" -eq 0 ] && ensure_test_locale
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_test_locale
