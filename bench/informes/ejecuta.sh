#!/usr/bin/env bash
# Builds and runs the report benchmark; prints one "name: value unit" line per figure,
# the best of several runs (the machine may be busy with other work).
# Usage: bench/informes/ejecuta.sh [issued invoices, 100000 by default] [runs, 3 by default]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target bench_informes >/dev/null
facturas="${1:-100000}"
rondas="${2:-3}"
for ((i = 0; i < rondas; i++)); do
  QT_QPA_PLATFORM=offscreen build/bench/informes/bench_informes "$facturas" 2>/dev/null
done | awk -F': ' '
  { split($2, v, " ")
    if (!($1 in mejor)) { orden[++n] = $1; mejor[$1] = v[1]; unidad[$1] = v[2] }
    else if (v[1] + 0 < mejor[$1] + 0) mejor[$1] = v[1] }
  END { for (i = 1; i <= n; i++) printf "%s: %s %s\n", orden[i], mejor[orden[i]], unidad[orden[i]] }'
