#!/usr/bin/env bash
# Installs what is missing, builds Tornavel and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")"
tools/instala_dependencias.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" -LE servidor "$@"
# The database-facing tests a second time, on a throwaway PostgreSQL cluster that
# pg_virtualenv makes (and removes) for them, in a temporary folder even as root so that
# it never meets a cluster left by another run.
pg_virtualenv -t ctest --test-dir build --output-on-failure -j"$(nproc)" -L servidor "$@"
