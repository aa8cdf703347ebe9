#!/usr/bin/env bash
# Installs the Debian 12 packages Tornavel needs to build, run and test, when missing.
set -euo pipefail
paquetes=(cmake g++ make pkg-config qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n
          libgl-dev libsqlite3-dev sqlite3 libkainjow-mustache-dev xauth
          libqrencode-dev libxlsxwriter-dev libxml2-dev qtkeychain-qt6-dev zlib1g-dev libdeflate-dev
          libxml2-utils zbar-tools poppler-utils python3
          postgresql postgresql-contrib postgresql-client
          dpkg-dev lintian openssl unzip)
faltan=()
for p in "${paquetes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  echo "Instalando: ${faltan[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${faltan[@]}"
fi
