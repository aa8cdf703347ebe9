#!/usr/bin/env bash
# The scale figures on a PostgreSQL server beside the same figures on the company file, in
# one run: every screen, the quick filter, the reports and the year opening measured first on
# the file (paired with sqlite3), then the company copied to the server with the program's own
# "Copiar empresa al servidor" (timed, and checked here by queries of this script's own on both
# sides: rows, the sum of every number column, and a digest of every row, value by value),
# then the same figures on the server (paired with psql running the same statements).
# Without a server in libpq's environment (PGHOST/PGPORT) it runs itself inside pg_virtualenv,
# which makes a throwaway cluster.
# Usage: bench/escala/ejecuta_pg.sh [parties [invoices]]   (20000 and 100000 by default)
#   CORRIDAS=5 (runs per figure), SOLO=figura,figura (only those, on both engines),
#   EMPRESA=folder (a program folder already holding the large company: copied, never written)
set -euo pipefail
if [ -z "${PGHOST:-}${PGPORT:-}" ]; then
  command -v pg_virtualenv >/dev/null || { echo "falta pg_virtualenv (postgresql-common)" >&2; exit 1; }
  # -t: a cluster of its own in a temporary folder, also when run as root beside other clusters
  exec pg_virtualenv -t "$0" "$@"
fi
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
CONSTRUCCION=${CONSTRUCCION:-$RAIZ/build}
PARTES=${1:-20000}
FACTURAS=${2:-100000}
CORRIDAS=${CORRIDAS:-5}
BASEDATOS=tornavel_escala
for herramienta in sqlite3 psql createdb; do
  command -v $herramienta >/dev/null || { echo "falta $herramienta" >&2; exit 1; }
done

cmake -S "$RAIZ" -B "$CONSTRUCCION" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$CONSTRUCCION" -j2 --target carpeta_programa genera_empresa bench_escala >/dev/null
export QT_QPA_PLATFORM=offscreen

# never build/program itself: the tests copy that folder whole
mkdir -p "$CONSTRUCCION/bench-escala"
PROGRAMA=$(mktemp -d "$CONSTRUCCION/bench-escala/programa-pg-XXXXXX")
trap 'rm -rf "$PROGRAMA"; dropdb --if-exists "$BASEDATOS" 2>/dev/null || true' EXIT
cp -R "$CONSTRUCCION/program/." "$PROGRAMA/"
if [ -n "${EMPRESA:-}" ]; then
  ORIGEN=$(cd "$EMPRESA" && pwd)
  cp -R "$ORIGEN/." "$PROGRAMA/"
  rm -f "$PROGRAMA/ajustes.ini"
  # the index names the company folders by their whole path: the copy's own from now on
  sqlite3 "$PROGRAMA/empresas.mdb" \
    "update empresas set ruta = '$PROGRAMA/' || substr(ruta, length('$ORIGEN/') + 1) where ruta like '$ORIGEN/%'"
else
  "$CONSTRUCCION/bench/generador/genera_empresa" --programa "$PROGRAMA" --nombre ESCALA \
    --partes "$PARTES" --facturas "$FACTURAS" | sed 's/^/generador /; s/: / /'
fi
FICHERO=$(sqlite3 "$PROGRAMA/empresas.mdb" "select ruta from empresas where abierta order by idempresa limit 1")brisoltgestion.mdb
[ -f "$FICHERO" ] || { echo "no se encuentra la empresa abierta ($FICHERO)" >&2; exit 1; }

ARGS=(--corridas "$CORRIDAS")
[ -n "${SOLO:-}" ] && ARGS+=(--solo "$SOLO")
mide() {
  "$CONSTRUCCION/bench/escala/bench_escala" "$PROGRAMA" "${ARGS[@]}" 2>/dev/null | sed "s/^/$1 /"
  if [ -z "${SOLO:-}" ] || [[ ",$SOLO," == *",memoria_listas,"* ]]; then
    "$CONSTRUCCION/bench/escala/bench_escala" "$PROGRAMA" --memoria 2>/dev/null | sed "s/^/$1 /"
  fi
}

echo "nucleos $(nproc); carga al empezar $(cut -d' ' -f1-3 /proc/loadavg); $(date '+%F %R'); $(psql -XAtc 'select version()' | cut -d, -f1)"
mide fichero

# The copy, by the program; then the check, by this script on both sides.
dropdb --if-exists "$BASEDATOS"
createdb "$BASEDATOS"
COPIA=$("$CONSTRUCCION/bench/escala/bench_escala" "$PROGRAMA" --copia-al-servidor "$BASEDATOS")
echo "$COPIA" | grep -v '^esquema ' | sed 's/^/servidor /'
ESQUEMA=$(echo "$COPIA" | sed -n 's/^esquema //p')
[ -n "$ESQUEMA" ] || { echo "la copia no dijo su esquema" >&2; exit 1; }
export PGDATABASE=$BASEDATOS PGOPTIONS="-c search_path=$ESQUEMA,public"
en_servidor() { psql -XAt -F'|' -v ON_ERROR_STOP=1 -c "$1"; }
en_fichero() { sqlite3 -readonly -separator '|' "$FICHERO" "$1"; }
distintas=0
tablas=0
for tabla in $(en_servidor "select table_name from information_schema.tables where table_schema = current_schema()
                            and table_type = 'BASE TABLE' and table_name <> 'version_esquema' order by 1"); do
  # what the file also has of the server's columns (the server's own may add one)
  en_ambos=$(en_fichero "select name from pragma_table_info('$tabla')" | tr 'A-Z' 'a-z' | sort)
  numeros=() textos=()
  while IFS='|' read -r columna tipo; do
    grep -qx "$columna" <<<"$en_ambos" || continue
    case $tipo in
      numeric|integer|bigint|smallint|"double precision"|real) numeros+=("$columna") ;;
      *) textos+=("$columna") ;;
    esac
  done < <(en_servidor "select column_name, data_type from information_schema.columns where table_schema =
                        current_schema() and table_name = '$tabla' order by ordinal_position")
  # rows, and each number column's sum in ten-thousandths (no number has more decimals, so
  # that neither side rounds)
  sumas_pg="count(*)" sumas_sq="count(*)"
  # every row, numbers written with four decimals, as lines put in one order on both sides
  fila_pg="''" fila_sq="''"
  for c in "${numeros[@]}"; do
    sumas_pg+=", round(coalesce(sum(\"$c\"), 0) * 10000)::bigint"
    sumas_sq+=", cast(round(coalesce(sum(\"$c\"), 0) * 10000) as integer)"
    fila_pg+=" || '|' || coalesce(round(\"$c\"::numeric, 4)::text, '')"
    fila_sq+=" || '|' || case when \"$c\" is null then '' else printf('%.4f', \"$c\") end"
  done
  for c in "${textos[@]}"; do
    fila_pg+=" || '|' || coalesce(\"$c\"::text, '')"
    fila_sq+=" || '|' || coalesce(\"$c\", '')"
  done
  a=$(en_servidor "select $sumas_pg from \"$tabla\"")
  b=$(en_fichero "select $sumas_sq from \"$tabla\"")
  filas_pg=$(en_servidor "select $fila_pg from \"$tabla\"" | LC_ALL=C sort | md5sum | cut -c1-32)
  filas_sq=$(en_fichero "select $fila_sq from \"$tabla\"" | LC_ALL=C sort | md5sum | cut -c1-32)
  tablas=$((tablas + 1))
  if [ "$a" != "$b" ] || [ "$filas_pg" != "$filas_sq" ]; then
    distintas=$((distintas + 1))
    echo "servidor comprobacion $tabla DISTINTA: servidor $a $filas_pg; fichero $b $filas_sq"
  fi
  [[ "$tabla" =~ ^(facturas|emision_facturas|lineasfac|pagos_pendientes|generales|registros_facturacion)$ ]] &&
    echo "servidor comprobacion $tabla filas y sumas $a; filas $filas_pg"
done
if [ "$distintas" -gt 0 ]; then
  echo "servidor comprobacion: $distintas de $tablas tablas distintas" >&2
  exit 1
fi
echo "servidor comprobacion independiente (sqlite3 y psql): $tablas tablas iguales en filas, suma de cada columna numérica y cada fila valor a valor"
unset PGOPTIONS
mide servidor
echo "carga al terminar $(cut -d' ' -f1-3 /proc/loadavg)"
