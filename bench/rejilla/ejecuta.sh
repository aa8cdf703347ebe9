#!/bin/sh
# Builds and runs the grid benchmark; prints one line per figure (name value unit).
# Usage: bench/rejilla/ejecuta.sh [rows]   (100000 by default)
set -e
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
CONSTRUCCION=${CONSTRUCCION:-$RAIZ/build}
cmake -S "$RAIZ" -B "$CONSTRUCCION" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$CONSTRUCCION" --target bench_rejilla -j2 > /dev/null
QT_QPA_PLATFORM=offscreen "$CONSTRUCCION/bench/rejilla/bench_rejilla" "${1:-100000}" 2>/dev/null
