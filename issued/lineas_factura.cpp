#include "issued/lineas_factura.h"
#include "data/declaraciones.h"

namespace {
bool es_control(int tecla) { return tecla == TeclaRetroceso || tecla == TeclaEnter || tecla == TeclaTab || tecla == 27; }
bool es_digito(int tecla) { return tecla >= '0' && tecla <= '9'; }
} // namespace

int filtra_tecla_linea(ColumnaLinea columna, int tecla, const QString &texto) {
    if (es_control(tecla))
        return tecla;
    switch (columna) {
    case ColumnaLinea::Libre:
        return tecla;
    case ColumnaLinea::Numero:
        return es_digito(tecla) ? tecla : 0;
    case ColumnaLinea::Importe:
        if (tecla == '.')
            tecla = ',';
        if (tecla == ',')
            return texto.isEmpty() || texto.contains(',') ? 0 : tecla;
        if (tecla == '-')
            return !texto.isEmpty() ? 0 : tecla;
        return es_digito(tecla) ? tecla : 0;
    }
    return 0;
}

int siguiente_linea(qint64 idfactura) {
    bd::Recordset rs("select linea from lineasfac where idfactura=" + QString::number(idfactura) +
                         " order by linea DESC",
                     conexion, bd::Cursor::SoloAvance);
    if (rs.EOF_())
        return 1;
    return rs.valor("linea").toInt() + 1;
}

void mueve_lineas(qint64 idfactura, int posicion, Hueco hueco) {
    if (!conexion.escalar("select linea from lineasfac where idfactura=?", {idfactura}).isValid())
        return;
    espera(1);
    const QString id = QString::number(idfactura), pos = QString::number(posicion);
    if (hueco == Hueco::Cierra)
        conexion.execute("update lineasfac set linea=linea-1 where linea>" + pos + " and idfactura=" + id);
    else
        conexion.execute("update lineasfac set linea=linea+1 where linea>=" + pos + " and idfactura=" + id);
}
