#!/usr/bin/env bash
# Builds the program, makes a program folder of its own in build/demo/ with a small
# demonstration company (DEMOSTRACION, 2026) already open, and starts the program there.
#   bench/generador/demo.sh                       # 40 parties, 80 invoices
#   bench/generador/demo.sh --partes 2000 --facturas 10000
#   DEMO_SIN_ABRIR=1 bench/generador/demo.sh      # only writes the company
# Extra arguments go to genera_empresa (see build/bench/generador/genera_empresa --help).
# Each run starts build/demo/ afresh.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target carpeta_programa genera_empresa >/dev/null
rm -rf build/demo
mkdir -p build/demo
cp -R build/program/. build/demo/
build/bench/generador/genera_empresa --programa build/demo --demo "$@"
if [ -z "${DEMO_SIN_ABRIR:-}" ]; then
  exec build/demo/tornavel
fi
echo "Para abrirla: build/demo/tornavel"
