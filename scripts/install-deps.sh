#!/usr/bin/env bash
# The one list of Debian packages KorvaneDock needs to build, test, run and package.
# Idempotent: installs only what is missing, and refreshes the package index only then.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ make pkg-config clang clang-format libclang-rt-14-dev
  # core library
  libcurl4-openssl-dev libexpat1-dev nlohmann-json3-dev libsimdjson-dev libicu-dev zlib1g-dev
  # command line
  libcli11-dev libfmt-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev python3
  # tray application
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libcanberra-dev
  # the English catalogue of the app's strings (scripts/extract-messages.sh)
  qt6-l10n-tools
  # desktop session for app tests and screenshots
  xvfb xauth dbus dbus-x11 x11-utils imagemagick
  # the accessibility tree check (AT-SPI registry and its python binding)
  at-spi2-core python3-pyatspi
  # tray host and input for the end-to-end check of the tray app (scripts/e2e-app.sh)
  trayer xdotool
  # packaging
  dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
