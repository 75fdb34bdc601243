#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tessarine needs.
# Safe to run again: packages that are already installed are skipped.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev zlib1g-dev
  libgumbo-dev libuchardet-dev libicu-dev
  libsqlite3-dev libsqlitecpp-dev sqlite3
  libzip-dev libxlsxwriter-dev libqrencode-dev libopencc-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libbrotli-dev
  tango-icon-theme fonts-noto-cjk
  xvfb xauth
  default-jre-headless epubcheck python3 python3-openpyxl unzip
  dpkg-dev lintian desktop-file-utils appstream man-db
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

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
