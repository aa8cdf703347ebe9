/*
 * Builds the town grid shared by the two town windows and checks its rows before they are saved.
 * disena_columnas lays out the columns and carga_provincias fills the province list of one of
 * them. Before a row is saved, antes_de_guardar checks it with campos_vacios and gives a new row
 * its id from siguiente_id. columna_editable lets a stored town change only its name.
 */
#include "parties/poblaciones.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

namespace poblaciones {

void disena_columnas(Rejilla *grid) {
    ColumnaRejilla &id = grid->agrega_columna("IdPoblacion", "IdPoblacion", "IdPoblacion");
    id.fija_visible(false);
    id.fija_tipo_orden(TipoOrden::Numerico);
    ColumnaRejilla &pueblo = grid->agrega_columna("Pueblo", "Pueblo", "Descripcion");
    pueblo.fija_ancho(260);
    pueblo.fija_longitud_maxima(50);
    ColumnaRejilla &cp = grid->agrega_columna("CP", "C.P.", "CP");
    cp.fija_ancho(70);
    cp.fija_longitud_maxima(5);
    // The province column is bound to the Idprovincia field; carga_provincias finds it again by
    // its key "Provincia", so the key must stay the same in both places.
    ColumnaRejilla &provincia = grid->agrega_columna("Provincia", "Provincia", "Idprovincia");
    provincia.fija_ancho(180);
}

void carga_provincias(Rejilla *grid) { carga_lista_columna("select * from provincias", conexion, grid, "Provincia", 1); }

bool campos_vacios(const QString &pueblo, const QVariant &cp, const QVariant &provincia) {
    // A value that is null or only blanks counts as missing, so a code of "   " fails just as an
    // absent one does.
    const bool sin_cp = cp.isNull() || cp.toString().trimmed().isEmpty();
    const bool sin_provincia = provincia.isNull() || provincia.toString().trimmed().isEmpty();
    // The name is required, but only one of code and province is; for example name "Soria" with no
    // code and province 42 passes.
    return pueblo.trimmed().isEmpty() || (sin_cp && sin_provincia);
}

qint64 siguiente_id() {
    // The rows are read in id order and the last one is taken, so the result is the highest id
    // plus 1; ids 1, 2 and 7 give 8.
    bd::Recordset rs("select * from poblaciones order by idpoblacion", conexion, bd::Cursor::SoloAvance);
    if (rs.EOF_())
        return 1;
    rs.MoveLast();
    return rs.valor("idpoblacion").toLongLong() + 1;
}

bool columna_editable(Rejilla *grid, int columna) {
    return grid->fila_actual() == Rejilla::FilaNueva || columna == grid->indice_columna("Pueblo");
}

bool antes_de_guardar(Rejilla *grid, QWidget *padre) {
    if (campos_vacios(grid->texto("Pueblo"), grid->valor("CP"), grid->valor("Provincia"))) {
        mensajes::avisa("Campos vacios", "Error", padre);
        return false;
    }
    // Only the new-record row receives an id; a town being edited keeps its own.
    if (grid->fila_actual() == Rejilla::FilaNueva)
        grid->fija_valor("IdPoblacion", siguiente_id());
    return true;
}

} // namespace poblaciones
