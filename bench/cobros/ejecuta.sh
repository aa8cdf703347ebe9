#!/usr/bin/env bash
# Builds and runs the collections benchmark; prints one "name: value unit" line per figure.
# Usage: bench/cobros/ejecuta.sh [number of issued-invoice due items, 600000 by default]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target bench_cobros >/dev/null
QT_QPA_PLATFORM=offscreen build/bench/cobros/bench_cobros "${1:-600000}" 2>/dev/null
