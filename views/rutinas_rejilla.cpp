/*
 * Helpers that screens use on their grids: they fill a column's drop-down list from the rows of a
 * statement, toggle a column's sort, rebind a grid while keeping its current row, and read the
 * connection's change signature. List loading runs in two steps that must come in order:
 * `prepara_lista_columna` first empties the list, then `anade_a_listas` appends rows.
 * `carga_lista_columna` does both steps in one call. Database errors raised by rebinding, sorting
 * or reading the signature are caught, so the screen carries on.
 */
#include "views/rutinas_rejilla.h"

#include "app/controles.h"
#include "data/declaraciones.h"
#include "views/rejilla.h"

#include <QApplication>
#include <QPointer>
#include <limits>

// `previstas` only reserves room in the list ahead of time; the list is always emptied first, so
// values already in it never survive.
void prepara_lista_columna(Rejilla *grid, const QString &clave, qsizetype previstas) {
    ColumnaRejilla &c = grid->columna(clave);
    c.fija_tipo_edicion(TipoEdicion::Lista);
    c.fija_lista_limitada(true);
    c.limpia_lista();
    c.reserva_lista(previstas);
}

bool anade_a_listas(bd::Recordset &rs, const QList<Rejilla *> &grids, const QString &clave, int posicion,
                    int cuantas) {
    const QString campo = rs.nombre_campo(posicion);
    QList<QPair<QVariant, QString>> valores;
    // `MoveNext` sits in the loop header, so the loop stops after `cuantas` rows or at end of
    // data. For example, with 1200 rows and `cuantas` 500, three calls append 500, 500 and 200
    // rows, and the first two return true.
    for (int n = 0; n < cuantas && !rs.EOF_(); ++n, rs.MoveNext())
        valores.append({rs.valor(0), rs.valor(posicion).isNull() ? QString() : rs.texto(campo)});
    // The same value list goes to every non-null grid, so the statement is read only once.
    for (Rejilla *g : grids)
        if (g)
            g->columna(clave).agrega_valores(valores);
    return !rs.EOF_();
}

void carga_lista_columna(const QString &sql, bd::Conexion &cn, Rejilla *grid, const QString &clave, int posicion) {
    if (!grid)
        return;
    grid->columna(clave);   // a column the grid lacks fails before the statement runs
    bd::Recordset rs(sql, cn, bd::Cursor::SoloAvance);
    prepara_lista_columna(grid, clave);
    // The largest int as `cuantas` makes this single call drain the whole result.
    anade_a_listas(rs, {grid}, clave, posicion, std::numeric_limits<int>::max());
}

void ordena_columna(Rejilla *grid, int columna) {
    if (!grid)
        return;
    try {
        if (!grid->columna(columna).ordenable())
            return;
        Orden nuevo = Orden::Ascendente;
        // The new key is descending only if the column is currently ascending. Unsorted or
        // descending gives ascending.
        for (const ClaveOrden &k : grid->orden())
            if (k.columna == columna && k.orden == Orden::Ascendente)
                nuevo = Orden::Descendente;
        // Only one key is set, so any earlier multi-column sort is dropped.
        grid->fija_orden({{columna, nuevo}});
    } catch (const bd::ErrorBD &) {
        // A column the grid does not know: nothing to sort.
    }
}

void refresca_grid(Rejilla *rejilla) {
    // The pause lets other events run: the screen may close meanwhile.
    QPointer<Rejilla> grid = rejilla;
    if (!grid)
        return;
    controles::CursorEspera ocupado;
    const int fila = grid->fila_actual();
    // The `QPointer` becomes null if the grid is destroyed while other events run during the
    // pause; the check below stops use of a freed grid.
    espera(1);
    if (!grid)
        return;
    try {
        grid->reenlaza();
    } catch (const bd::ErrorBD &) {
        // The rows stay empty; the screen goes on.
    }
    grid->refresca();
    if (fila != 0)
        grid->fija_fila_actual(fila);
}

void recarga_grid(Rejilla *grid) {
    if (!grid)
        return;
    // With fewer than two rows, the row is taken as 0 and is not restored.
    const int fila = grid->filas() >= 2 ? grid->fila_actual() : 0;
    try {
        grid->reenlaza();
    } catch (const bd::ErrorBD &) {
    }
    grid->fija_conserva_orden(true);
    if (fila != 0)
        grid->fija_fila_actual(fila);
}

QPair<qint64, qint64> firma_cambios(bd::Conexion &cn) {
    try {
        return cn.firma_cambios();
    } catch (const bd::ErrorBD &) {
        // {-1, -1} tells callers the signature could not be read.
        return {-1, -1};
    }
}
