#pragma once
// Shared helpers the screens use on their grids.

#include <QList>
#include <QPair>
#include <QString>

class Rejilla;
namespace bd {
class Conexion;
class Recordset;
}

// Makes the column a drop-down list whose value list is filled from a statement:
// field 0 is the value, the field at `posicion` the text shown (empty for null).
void carga_lista_columna(const QString &sql, bd::Conexion &cn, Rejilla *grid, const QString &clave, int posicion = 1);
// The same in steps, for lists of many thousand rows: `prepara_lista_columna` empties the
// list and makes the column a drop-down; `anade_a_listas` moves up to `cuantas` rows of the
// statement's result into the list of that column in each grid and says whether rows are left.
void prepara_lista_columna(Rejilla *grid, const QString &clave, qsizetype previstas = 0);
bool anade_a_listas(bd::Recordset &rs, const QList<Rejilla *> &grids, const QString &clave, int posicion, int cuantas);
// Column header click: sorts by that column alone, ascending, or descending when it
// was already sorted ascending by it. Columns that are not sortable are left alone.
void ordena_columna(Rejilla *grid, int columna);
// Rebinds after the one-second pause, keeping the current row, with the busy pointer.
void refresca_grid(Rejilla *grid);
// Rebinds keeping the current row (when there were at least two rows) and the sort.
void recarga_grid(Rejilla *grid);
// What has been written to the database since the connection opened, by it and by other
// connections: equal signatures mean the rows a screen read are still the ones stored, so it
// need not read them again. {-1, -1} when it cannot be read.
QPair<qint64, qint64> firma_cambios(bd::Conexion &cn);
