#!/usr/bin/env bash
# The large reports of a company already written by bench/generador, data and drawing timed
# apart (figures in docs/rendimiento.md). The company the folder's index marks open is used
# and may have its schema brought up to date: give it a copy, never a shared original, and
# check that the index's path points into the copy.
# Usage: bench/informes/grandes.sh PROGRAM_FOLDER [--corridas N] [--solo a,b] [--plantillas FOLDER] [--solo-datos]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target bench_informes_grandes >/dev/null
QT_QPA_PLATFORM=offscreen build/bench/informes/bench_informes_grandes "$@" 2>/dev/null
