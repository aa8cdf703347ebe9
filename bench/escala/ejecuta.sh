#!/usr/bin/env bash
# The program measured at scale against the sqlite3 command-line tool.
# Builds what it needs, writes a large company into a scratch program folder, times the
# screens (bench_escala) and runs the same statements with sqlite3 on the same file.
# One line per figure: program time, sqlite3 time, ratio, the bound and whether it holds.
# Usage: bench/escala/ejecuta.sh [parties [invoices]]   (20000 and 100000 by default)
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/../.." && pwd)
CONSTRUCCION=${CONSTRUCCION:-$RAIZ/build}
PARTES=${1:-20000}
FACTURAS=${2:-100000}
command -v sqlite3 >/dev/null || { echo "falta sqlite3" >&2; exit 1; }

cmake -S "$RAIZ" -B "$CONSTRUCCION" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$CONSTRUCCION" -j2 --target carpeta_programa genera_empresa bench_escala >/dev/null

PROGRAMA=$(mktemp -d)
trap 'rm -rf "$PROGRAMA"' EXIT
find "$CONSTRUCCION/program" -maxdepth 1 -type f \( -name '*.mdb' -o -name '*.rpt' \) -exec cp {} "$PROGRAMA/" \;
export QT_QPA_PLATFORM=offscreen

echo "nucleos $(nproc)"
"$CONSTRUCCION/bench/generador/genera_empresa" --programa "$PROGRAMA" --nombre ESCALA \
  --partes "$PARTES" --facturas "$FACTURAS" | sed 's/^/generador /; s/: / /'
BD="$PROGRAMA/ESCALA/2026/brisoltgestion.mdb"

# the screens; the year opening goes last (it adds the next year to the index)
FIGURAS=$("$CONSTRUCCION/bench/escala/bench_escala" "$PROGRAMA" 2>/dev/null)
MEMORIA=$("$CONSTRUCCION/bench/escala/bench_escala" "$PROGRAMA" --memoria 2>/dev/null)

valor() { printf '%s\n%s\n' "$FIGURAS" "$MEMORIA" | awk -v n="$1" '$1 == n { print $2 }'; }
sentencia() { awk -F'\t' -v n="$1" '$1 == n { print $2; exit }' "$PROGRAMA/sentencias.txt"; }
ahora_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# best of three runs of sqlite3 (a fresh process each time, all rows written out)
cli_ms() {
  local mejor=999999999 i a b
  for i in 1 2 3; do
    a=$(ahora_ms); sqlite3 -readonly "$BD" "$1" >/dev/null; b=$(ahora_ms)
    (( b - a < mejor )) && mejor=$(( b - a ))
  done
  echo "$mejor"
}

# figure, program ms, sqlite3 ms, bound (awk expression of p and c), text of the bound
linea() {
  awk -v n="$1" -v p="$2" -v c="$3" -v cota="$5" "BEGIN {
    r = (c > 0) ? p / c : p;
    ok = ($4) ? \"cumple\" : \"SUPERA\";
    if (cota == \"\") ok = \"-\";
    printf \"%s %.1f ms; sqlite3 %.1f ms; razon %.2f; cota %s %s\n\", n, p, c, r, cota, ok }"
}

for n in abrir_clientes abrir_facturas_recibidas abrir_facturas_emitidas abrir_cobros; do
  c=$(cli_ms "$(sentencia $n)")
  linea "$n" "$(valor $n)" "$c" "p <= 1.5 * c + 100" "1,5 x sqlite3 + 100 ms"
done
for n in tecla_filtro_recibidas segunda_tecla_filtro_recibidas tecla_filtro_emitidas segunda_tecla_filtro_emitidas; do
  c=$(cli_ms "$(sentencia $n)")
  linea "$n" "$(valor $n)" "$c" "p <= 50" "50 ms"
done
for n in recibidas emitidas; do
  echo "resto_filtro_$n $(valor resto_filtro_$n) ms (el resto de las filas de la segunda tecla, al pedirlas)"
done
c=$(cli_ms "$(sentencia recorrer_cobros)")
linea recorrer_cobros "$(valor recorrer_cobros)" "$c" "1" ""
echo "recorrer_cobros_paginas $(valor recorrer_cobros_paginas); por pagina $(valor recorrer_cobros_por_pagina) ms"

# the reports' own statements with every record selected
LIBRO="select f.Fecha, f.Numfactura, g.Nombre, g.NIF, f.Baseimp, t.Iva, f.IVA, coalesce(f.retencion, 0), f.Total
  from facturas f left join generales g on g.Codgeneral = f.Codgeneral left join tipoiva t on t.idtipo = f.Idtipoiva
  where f.Tipo = 'recibida' order by f.Fecha, f.Idfactura;
  select coalesce(t.Iva, 0), count(*), sum(round(f.Baseimp * 100)), sum(round(f.IVA * 100)),
  sum(round(coalesce(f.retencion, 0) * 100)), sum(round(f.Total * 100)) from facturas f
  left join generales g on g.Codgeneral = f.Codgeneral left join tipoiva t on t.idtipo = f.Idtipoiva
  where f.Tipo = 'recibida' group by coalesce(t.Iva, 0) order by 1;"
c=$(cli_ms "$LIBRO")
linea libro_iva_soportado_pdf "$(valor libro_iva_soportado_pdf)" "$c" "p <= 10000" "10 s"
M347=""
for tipo in emitida recibida; do
  M347="$M347 select g.NIF, coalesce(g.Nombre, 'Código ' || f.Codgeneral), g.Provincia, g.CP, count(*),
    sum(round(f.Baseimp * 100) + round(f.IVA * 100)) from facturas f left join generales g on g.Codgeneral = f.Codgeneral
    where f.Tipo = '$tipo' and substr(f.Fecha, 1, 4) = '2026' and coalesce(f.retencion, 0) = 0
    group by f.Codgeneral having sum(round(f.Baseimp * 100) + round(f.IVA * 100)) > 300506 order by 2;"
done
c=$(cli_ms "$M347")
linea listado_347_pdf "$(valor listado_347_pdf)" "$c" "1" ""

# the year opening by hand: a copy through the engine, the old year's invoices out and
# the due items paid in full removed with their payments
COPIA="$PROGRAMA/copia.mdb"
APERTURA="vacuum into '$COPIA'; attach '$COPIA' as n; begin;
  delete from n.facturas; delete from n.emision_facturas; delete from n.lineasfac;
  create temp table pagados as select f.idpendiente, f.idfactura, f.idorden, f.tipofactura
    from n.pagos_pendientes f join (select idfactura, idorden, tipofactura,
    sum(cast(round(cantidad * 100) as integer)) as c from n.pagos_pendientes where tipo = 'P'
    group by idfactura, idorden, tipofactura) p using (idfactura, idorden, tipofactura)
    where f.tipo = 'F' and p.c = cast(round(f.cantidad * 100) as integer);
  delete from n.pagos_pendientes where tipo = 'P' and (idfactura, idorden, tipofactura) in
    (select idfactura, idorden, tipofactura from pagados);
  delete from n.pagos_pendientes where idpendiente in (select idpendiente from pagados);
  update n.pagos_pendientes set asiento = 2027; commit;"
a=$(ahora_ms); sqlite3 "$BD" "$APERTURA" >/dev/null; b=$(ahora_ms); rm -f "$COPIA"
linea apertura_ejercicio "$(valor apertura_ejercicio)" "$(( b - a ))" "p <= 6000" "1 s de pausa + 5 s"

# peak resident memory with the collections list open, and sqlite3's for its statement
if [ -x /usr/bin/time ]; then
  c=$( { /usr/bin/time -f '%M' sqlite3 -readonly "$BD" "$(sentencia memoria_lista_cobros)" >/dev/null; } 2>&1 | tail -1)
  c=$(awk -v k="$c" 'BEGIN { printf "%.1f", k / 1024 }')
else
  c=0
fi
awk -v p="$(valor memoria_lista_cobros)" -v c="$c" 'BEGIN {
  printf "memoria_lista_cobros %.1f MB; sqlite3 %.1f MB; razon %.2f; cota 300 MB %s\n", p, c, (c > 0 ? p / c : 0),
    (p < 300 ? "cumple" : "SUPERA") }'
