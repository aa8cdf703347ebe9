#include "views/rejilla_servidor.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The table of a plain "select … from t [alias] [where…]": the one whose rows can be edited.
QString tabla_editable(const QString &sql) {
    static const QRegularExpression una_tabla(R"(^\s*select\s+.+?\s+from\s+\[?([A-Za-z_]\w*)\]?\s*(\w+)?\s*(,)?)",
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression compuesta(R"(\b(join|union|group\s+by|distinct|having)\b|\(\s*select\b)",
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = una_tabla.match(sql);
    if (!m.hasMatch() || !m.captured(3).isEmpty() || compuesta.match(sql).hasMatch())
        return {};
    return m.captured(1).toLower();
}

QVariant como_en_fichero(const QVariant &v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString("yyyy-MM-dd");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return qlonglong(v.toLongLong());
    default:
        return v;
    }
}

} // namespace

LecturaRejilla lee_rejilla_servidor(bd::Conexion &cn, const QString &sql_origen, int limite, const QString &campo_id) {
    LecturaRejilla r;
    QSqlQuery q(cn.db());
    q.setForwardOnly(true);
    const QString tabla = tabla_editable(sql_origen);
    const QString origen = bd::en_orden_de_clave(cn, sql_origen);
    bool con_id = false;
    if (!tabla.isEmpty()) {
        static const QRegularExpression inicio(R"(^\s*select\b)", QRegularExpression::CaseInsensitiveOption);
        QString sql = origen;
        sql.replace(inicio, "select " + cn.clave_fila(tabla) + " as " + campo_id + ",");
        con_id = q.exec(bd::traduce_sql(sql, cn.motor()));
        if (con_id)
            r.tabla = tabla;
    }
    if (!con_id && !q.exec(bd::traduce_sql(origen, cn.motor())))
        throw bd::ErrorBD(bd::ErrorSintaxis, q.lastError().databaseText());
    const QSqlRecord rec = q.record();
    const int inicio_campos = con_id ? 1 : 0;
    const int n = rec.count() - inicio_campos;
    for (int i = 0; i < n; ++i)
        r.campos << rec.fieldName(i + inicio_campos);
    r.filas = FilasRejilla(n);
    while (q.next()) {
        if (limite > 0 && r.filas.filas() >= limite) {
            r.incompleta = true;
            break;
        }
        for (int i = 0; i < n; ++i)
            r.filas.pon(i, como_en_fichero(q.value(i + inicio_campos)));
        r.filas.cierra_fila();
        if (con_id)
            r.ids.push_back(q.value(0).toLongLong());
    }
    if (!r.tabla.isEmpty()) {
        QSqlQuery info(cn.db());
        // by the name as the connection sees it: a temporary table of the connection (an editor's
        // draft) as well as the company's own
        info.prepare("select attname, format_type(atttypid, null) from pg_attribute where attrelid = to_regclass(?) "
                     "and attnum > 0 and not attisdropped");
        info.addBindValue("\"" + r.tabla.toLower().replace('"', "\"\"") + "\"");
        if (info.exec())
            while (info.next())
                r.tipo_declarado.insert(info.value(0).toString().toLower(), info.value(1).toString());
    }
    return r;
}
