#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Quick when all of them are present already.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  # the naming check (tools/check-naming)
  python3
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libcpp-httplib-dev libmicrohttpd-dev libcurl4-openssl-dev nlohmann-json3-dev
  libzint-dev libzip-dev zipcmp zipmerge ziptool libqpdf-dev
  libsodium-dev zlib1g-dev nettle-dev libcups2-dev
  libgtest-dev libbenchmark-dev
  # checked builds: fuzz harnesses (clang, libFuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
  # run
  fonts-noto-cjk fonts-dejavu-core fonts-liberation2 fonts-wine qt6-translations-l10n
  ca-certificates
  # tests: printing, PDF and barcode checks, a display for screenshots
  cups cups-client cups-bsd printer-driver-cups-pdf cups-filters
  # tests: a driverless printer (ippeveprinter) needs DNS-SD, so the system bus and avahi
  cups-ipp-utils avahi-daemon dbus
  poppler-utils zbar-tools xvfb xauth file procps curl chromium
  # the Debian package: dependency scan and checks
  dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
