#include "companies/apertura.h"

#include "data/basedatos.h"
#include "registros/registro.h"

#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace apertura {

namespace {

// Tables the new year starts empty: the invoices and the billing records (those stay in the
// old year; the new one keeps only the last link of each chain).
const QStringList vacias{"facturas",
                         "emision_facturas",
                         "lineasfac",
                         "registros_facturacion",
                         "registros_desglose",
                         "registros_destinatarios",
                         "registros_referencias",
                         "registros_cadena_previa"};

QString nombre_sql(const QString &nombre) { return '"' + QString(nombre).replace('"', "\"\"") + '"'; }

QSqlQuery lee(bd::Conexion &cn, const QString &sql) {
    QSqlQuery q(cn.db());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw bd::ErrorBD(q.lastError().nativeErrorCode().toInt(), q.lastError().text());
    return q;
}

void copia_pragmas(bd::Conexion &cn, const QStringList &pragmas) {
    for (const QString &pragma : pragmas) {
        QSqlQuery v = lee(cn, "PRAGMA viejo." + pragma);
        if (v.next())
            cn.ejecuta_guion(QString("PRAGMA main.%1 = %2;").arg(pragma).arg(v.value(0).toLongLong()));
    }
}

struct Objeto {
    QString tipo, nombre, sql;
};

// The due items of the old year that pass: not paid in full, with their payments; their entry
// year becomes the new one when the old year had due items at all.
void copia_pendientes(bd::Conexion &cn, int anyo) {
    const bool habia = lee(cn, "SELECT 1 FROM viejo.pagos_pendientes WHERE tipo = 'F' LIMIT 1").next();
    QStringList columnas;
    QSqlQuery c = lee(cn, "PRAGMA viejo.table_info(pagos_pendientes)");
    while (c.next()) {
        const QString columna = c.value(1).toString();
        columnas << (habia && columna.compare("asiento", Qt::CaseInsensitive) == 0
                         ? QString::number(anyo)
                         : "v." + nombre_sql(columna));
    }
    // The real table's columns on the left of each comparison: theirs is the collation used.
    cn.ejecuta_guion("CREATE TEMP TABLE cierre_pagados AS " + pagados("viejo.pagos_pendientes") +
                     ";"
                     "CREATE INDEX temp.cierre_pagados_clave ON cierre_pagados(idfactura, idorden, tipofactura);"
                     "INSERT INTO main.pagos_pendientes SELECT " +
                     columnas.join(", ") +
                     " FROM viejo.pagos_pendientes v WHERE NOT EXISTS (SELECT 1 FROM cierre_pagados c "
                     "WHERE v.idfactura = c.idfactura AND v.idorden = c.idorden AND v.tipofactura = c.tipofactura "
                     "AND (v.tipo = 'P' OR v.idpendiente = c.idpendiente));"
                     "DROP TABLE temp.cierre_pagados;");
}

} // namespace

QString pagados(const QString &tabla) {
    return "SELECT f.idpendiente, f.idfactura, f.idorden, f.tipofactura FROM " + tabla +
           " f LEFT JOIN (SELECT idfactura, idorden, tipofactura, SUM(CAST(ROUND(cantidad * 100) AS INTEGER)) AS pagado "
           "FROM " +
           tabla +
           " WHERE tipo = 'P' GROUP BY idfactura, idorden, tipofactura) p "
           "ON p.idfactura = f.idfactura AND p.idorden = f.idorden AND p.tipofactura = f.tipofactura "
           "WHERE f.tipo = 'F' AND COALESCE(p.pagado, 0) = CAST(ROUND(COALESCE(f.cantidad, 0) * 100) AS INTEGER)";
}

void construye(const QString &origen, const QString &destino, int anyo) {
    {
        QFile nuevo(destino);
        if (nuevo.exists() || !nuevo.open(QIODevice::WriteOnly))
            throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear el fichero " + destino);
    }
    bd::Conexion cn;
    cn.open(bd::cadena_para(destino));
    // The file is nobody's until the index names it, and a failure throws it away: no journal
    // while it is written, one sync when it is complete.
    cn.ejecuta_guion("PRAGMA journal_mode = OFF; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -262144;"
                     "PRAGMA temp_store = MEMORY; ATTACH DATABASE " +
                     bd::comillas(origen) + " AS viejo;");
    // Settings that only an empty file takes.
    copia_pragmas(cn, {"page_size", "auto_vacuum"});
    bd::Transaccion t(cn);
    // One read transaction: the old file is seen as it was at its first read.
    QList<Objeto> objetos;
    QSqlQuery m = lee(cn, "SELECT type, name, sql FROM viejo.sqlite_master WHERE sql IS NOT NULL "
                          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    while (m.next())
        objetos.append({m.value(0).toString(), m.value(1).toString(), m.value(2).toString()});
    QSet<QString> tablas;
    for (const Objeto &o : objetos)
        if (o.tipo == "table")
            tablas.insert(o.nombre.toLower());
    for (const QString &t : vacias + QStringList{"pagos_pendientes"})
        if (!tablas.contains(t))
            throw bd::ErrorBD(bd::ErrorFichero, "La base de datos del ejercicio no tiene la tabla " + t + ".");

    // Read while the new file has no tables: the names resolve to the old file's.
    const QList<registros::Encadenamiento> eslabones = registros::eslabones(cn);

    for (const Objeto &o : objetos)
        if (o.tipo == "table")
            cn.ejecuta_guion(o.sql);
    for (const Objeto &o : objetos) {
        if (o.tipo != "table" || vacias.contains(o.nombre.toLower()))
            continue;
        if (o.nombre.compare("pagos_pendientes", Qt::CaseInsensitive) == 0)
            copia_pendientes(cn, anyo);
        else
            cn.ejecuta_guion("INSERT INTO main." + nombre_sql(o.nombre) + " SELECT * FROM viejo." + nombre_sql(o.nombre));
    }
    registros::anota_eslabones(cn, eslabones);
    // Indexes built once over the rows, then views and guards.
    for (const char *tipo : {"index", "view", "trigger"})
        for (const Objeto &o : objetos)
            if (o.tipo == tipo)
                cn.ejecuta_guion(o.sql);
    // The numbering counters go on from the old year's, as in a copy.
    if (lee(cn, "SELECT 1 FROM viejo.sqlite_master WHERE name = 'sqlite_sequence'").next())
        cn.ejecuta_guion("DELETE FROM main.sqlite_sequence;"
                         "INSERT INTO main.sqlite_sequence SELECT * FROM viejo.sqlite_sequence;");
    copia_pragmas(cn, {"user_version", "application_id"});
    t.confirma();
}

} // namespace apertura
