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

BorradorLineas::BorradorLineas(bd::Conexion &cn, qint64 idfactura, bool nueva) : cn_(cn), id_(idfactura) {
    const QString tabla = Tabla;
    cn_.execute("drop table if exists " + tabla);
    // A temporary table lives outside the company's file and dies with the connection.
    cn_.execute("create temp table " + tabla +
                " (idlinea INTEGER PRIMARY KEY, idfactura INTEGER, linea INTEGER, Descripcion TEXT COLLATE NOCASE, "
                "precio NUMERIC, cantidad NUMERIC, dto NUMERIC, iva NUMERIC, idiva INTEGER, total NUMERIC)");
    if (nueva)
        return;
    cn_.execute("insert into " + tabla +
                    " (idlinea, idfactura, linea, Descripcion, precio, cantidad, dto, iva, idiva, total) "
                    "select idlinea, idfactura, linea, Descripcion, precio, cantidad, dto, iva, idiva, total "
                    "from lineasfac where idfactura=?",
                {id_});
    cn_.sigue_numeracion(tabla, "idlinea");
    bd::Recordset rs("select idlinea from " + tabla, cn_, bd::Cursor::SoloAvance);
    for (; !rs.EOF_(); rs.MoveNext())
        guardadas_.insert(rs.valor(0).toLongLong());
}

BorradorLineas::~BorradorLineas() {
    try {
        if (cn_.abierta())
            cn_.execute(QString("drop table if exists ") + Tabla);
    } catch (const bd::ErrorBD &) {
        // The connection is going away with its temporary tables.
    }
}

int BorradorLineas::siguiente_linea() const {
    return cn_.escalar(QString("select coalesce(max(linea), 0) + 1 from ") + Tabla).toInt();
}

void BorradorLineas::mueve_lineas(int posicion, Hueco hueco) {
    if (cn_.escalar(QString("select count(*) from ") + Tabla).toInt() == 0)
        return;
    espera(1);
    if (hueco == Hueco::Cierra)
        cn_.execute(QString("update ") + Tabla + " set linea=linea-1 where linea>?", {posicion});
    else
        cn_.execute(QString("update ") + Tabla + " set linea=linea+1 where linea>=?", {posicion});
}

void BorradorLineas::cambia_tipo(int antiguo, int nuevo) {
    cn_.execute(QString("update ") + Tabla + " set idiva=? where idiva=?", {nuevo, antiguo});
}

QVector<facturacion::Linea> BorradorLineas::lineas() const {
    QVector<facturacion::Linea> r;
    bd::Recordset rs(QString("select * from ") + Tabla + " order by linea, idlinea", cn_, bd::Cursor::SoloAvance);
    for (; !rs.EOF_(); rs.MoveNext()) {
        facturacion::Linea l = facturacion::linea_de(rs);
        if (!guardadas_.contains(l.idlinea))
            l.idlinea = 0;
        r << l;
    }
    return r;
}
