#pragma once
// What the two town windows share: the grid's columns, the province list,
// the checks before a town is saved and the new town's id.

#include <QString>
#include <QVariant>

class Rejilla;

namespace poblaciones {

// The hidden id, "Pueblo", "C.P." and "Provincia" (the province shown by name).
void disena_columnas(Rejilla *grid);
// Fills the value list of "Provincia" from `provincias`.
void carga_provincias(Rejilla *grid);
// A town needs a name, and a postal code or a province.
bool campos_vacios(const QString &pueblo, const QVariant &cp, const QVariant &provincia);
// The id of a new town: the last id plus 1, or 1 for an empty table.
qint64 siguiente_id();
// On an existing town only the name can be changed; the new-record row is filled freely.
bool columna_editable(Rejilla *grid, int columna);
// Checks the row about to be saved; a new town receives its id. False when refused.
bool antes_de_guardar(Rejilla *grid, QWidget *padre);

} // namespace poblaciones
