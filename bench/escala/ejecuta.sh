#!/usr/bin/env bash
# What the user waits for on a large company, measured in the real main window against the
# sqlite3 command-line tool running the same statements on the same file.
# Builds what it needs, writes the large company into a scratch program folder under the
# build folder, and runs bench_escala (each figure the median of N runs, each run paired with
# sqlite3 right before it), then the peak memory with the largest lists fully read.
# Usage: bench/escala/ejecuta.sh [parties [invoices]]   (20000 and 100000 by default)
#   CORRIDAS=5 (runs per figure), SOLO=figura,figura (only those), EMPRESA=folder (reuse a
#   program folder already holding the company; it is not removed afterwards)
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
CONSTRUCCION=${CONSTRUCCION:-$RAIZ/build}
PARTES=${1:-20000}
FACTURAS=${2:-100000}
CORRIDAS=${CORRIDAS:-5}
command -v sqlite3 >/dev/null || { echo "falta sqlite3" >&2; exit 1; }

cmake -S "$RAIZ" -B "$CONSTRUCCION" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$CONSTRUCCION" -j2 --target carpeta_programa genera_empresa bench_escala >/dev/null
export QT_QPA_PLATFORM=offscreen

if [ -n "${EMPRESA:-}" ]; then
  PROGRAMA=$EMPRESA
else
  # never build/program itself: the tests copy that folder whole
  mkdir -p "$CONSTRUCCION/bench-escala"
  PROGRAMA=$(mktemp -d "$CONSTRUCCION/bench-escala/programa-XXXXXX")
  trap 'rm -rf "$PROGRAMA"' EXIT
  cp -R "$CONSTRUCCION/program/." "$PROGRAMA/"
  "$CONSTRUCCION/bench/generador/genera_empresa" --programa "$PROGRAMA" --nombre ESCALA \
    --partes "$PARTES" --facturas "$FACTURAS" | sed 's/^/generador /; s/: / /'
fi

echo "nucleos $(nproc); carga al empezar $(cut -d' ' -f1-3 /proc/loadavg); $(date '+%F %R')"
ARGS=(--corridas "$CORRIDAS")
[ -n "${SOLO:-}" ] && ARGS+=(--solo "$SOLO")
"$CONSTRUCCION/bench/escala/bench_escala" "$PROGRAMA" "${ARGS[@]}" 2>/dev/null
if [ -z "${SOLO:-}" ] || [[ ",$SOLO," == *",memoria_listas,"* ]]; then
  "$CONSTRUCCION/bench/escala/bench_escala" "$PROGRAMA" --memoria 2>/dev/null
  # the same with VENCIMIENTOS due items of issued invoices (600000 by default) on a copy of
  # the company: the issued due items are repeated under new invoice numbers until there are so many
  VENCIMIENTOS=${VENCIMIENTOS:-600000}
  if [ "$VENCIMIENTOS" -gt 0 ]; then
    mkdir -p "$CONSTRUCCION/bench-escala"
    COPIA=$(mktemp -d "$CONSTRUCCION/bench-escala/vencimientos-XXXXXX")
    trap 'rm -rf "$COPIA"; [ -n "${EMPRESA:-}" ] || rm -rf "$PROGRAMA"' EXIT
    cp -R "$PROGRAMA/." "$COPIA/"
    sqlite3 "$COPIA/empresas.mdb" "update empresas set ruta = replace(ruta, '$PROGRAMA', '$COPIA')"
    BD="$(sqlite3 "$COPIA/empresas.mdb" "select ruta from empresas where abierta = 1 limit 1")brisoltgestion.mdb"
    for k in $(seq 1 20); do
      HAY=$(sqlite3 "$BD" "select count(*) from pagos_pendientes where tipo='F' and tipofactura='emitida'")
      [ "$HAY" -ge "$VENCIMIENTOS" ] && break
      sqlite3 "$BD" "insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre,
          numfactura, idpago, fecha, vencimiento, cantidad, descripcion, comentario, asiento)
        select idfactura + $k * 10000000, idorden, tipo, tipofactura, codgeneral, nombre, numfactura || '-$k', idpago,
          fecha, vencimiento, cantidad, replace(descripcion, numfactura, numfactura || '-$k'),
          replace(comentario, numfactura, numfactura || '-$k'), asiento
        from pagos_pendientes where tipo='F' and tipofactura='emitida' and idfactura < 10000000
        order by idfactura, idorden limit $((VENCIMIENTOS - HAY))"
    done
    "$CONSTRUCCION/bench/escala/bench_escala" "$COPIA" --memoria 2>/dev/null | sed 's/^memoria_/memoria_grande_/'
    rm -rf "$COPIA"
  fi
fi
echo "carga al terminar $(cut -d' ' -f1-3 /proc/loadavg)"
