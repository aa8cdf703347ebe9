#!/usr/bin/env bash
# Installs what is missing, builds Tornavel and starts it.
set -euo pipefail
cd "$(dirname "$0")"
tools/instala_dependencias.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target carpeta_programa
exec build/program/tornavel "$@"
