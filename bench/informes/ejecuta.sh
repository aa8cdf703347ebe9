#!/usr/bin/env bash
# Builds and runs the report benchmark; prints one "name: value unit" line per figure.
# Usage: bench/informes/ejecuta.sh [number of issued invoices, 100000 by default]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target bench_informes >/dev/null
QT_QPA_PLATFORM=offscreen build/bench/informes/bench_informes "${1:-100000}" 2>/dev/null
